# V86.COM: enters protected mode once through VCPI (int 67h DE01h, DE0Ch)
# and comes straight back. DOSBox's VCPI server then keeps the processor in
# V86 mode for every later program, as EMM386 does from boot. Exit code 1
# when there is no VCPI server.

        .code16
        .text
        .globl  _start
_start:
        cld
        xorl    %ebx, %ebx
        movw    %cs, %bx
        movw    %bx, segment
        shll    $4, %ebx
        movl    %ebx, base
        xorw    %ax, %ax
        movw    %ax, %es
        cmpl    $0, %es:(0x67 * 4)
        je      fail
        pushw   %cs
        popw    %es
        # A page directory and table, 4 KB aligned, inside our segment.
        movl    base, %eax
        addl    $pages + 0xFFF, %eax
        andl    $0xFFFFF000, %eax
        movl    %eax, %edx
        subl    base, %edx
        movw    %dx, directory
        addw    $0x1000, %dx
        movw    %dx, table
        movw    directory, %di
        xorl    %eax, %eax
        movw    $2048, %cx
        rep stosl
        movw    table, %di
        movw    $gdt + 0x18, %si
        movw    $0xDE01, %ax
        int     $0x67
        testb   %ah, %ah
        jnz     fail
        movl    %ebx, vcpi_entry
        # The directory's first entry: the table, at its physical address
        # as the server's table gives it; CR3 the same for the directory.
        movw    table, %ax
        call    physical
        orl     $7, %edx
        movw    directory, %bx
        movl    %edx, (%bx)
        movw    directory, %ax
        call    physical
        movl    %edx, switch
        # Descriptor bases, the tables' linear addresses.
        movl    base, %eax
        movw    %ax, gdt + 0x0A
        movw    %ax, gdt + 0x12
        shrl    $16, %eax
        movb    %al, gdt + 0x0C
        movb    %al, gdt + 0x14
        movl    base, %eax
        addl    $tss, %eax
        movw    %ax, gdt + 0x32
        shrl    $16, %eax
        movb    %al, gdt + 0x34
        movl    base, %eax
        addl    $gdt, %eax
        movl    %eax, gdtr + 2
        movl    base, %eax
        addl    $gdtr, %eax
        movl    %eax, switch + 4
        movl    base, %eax
        addl    $idtr, %eax
        movl    %eax, switch + 8
        cli
        movl    base, %esi
        addl    $switch, %esi
        movw    $0xDE0C, %ax
        int     $0x67

        .code32
protected:
        movw    $0x10, %ax
        movw    %ax, %ds
        movw    %ax, %ss
        movl    $0xFFF0, %esp
        movzwl  segment, %eax
        pushl   $0                      # GS
        pushl   $0                      # FS
        pushl   %eax                    # DS
        pushl   %eax                    # ES
        pushl   %eax                    # SS
        pushl   $0xFFFE                 # ESP
        pushl   $0                      # EFLAGS
        pushl   %eax                    # CS
        pushl   $back                   # EIP
        movl    $0xDE0C, %eax
        lcall   *vcpi_entry

        .code16
back:
        sti
        movw    $0x4C00, %ax
        int     $0x21
# EDX: the physical address of the page at offset AX of our segment.
physical:
        movzwl  %ax, %eax
        addl    base, %eax
        shrl    $12, %eax
        movw    table, %bx
        shlw    $2, %ax
        addw    %ax, %bx
        movl    (%bx), %edx
        andl    $0xFFFFF000, %edx
        ret

fail:
        movw    $no_vcpi, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

        .data
no_vcpi: .ascii  "V86: no VCPI server\r\n$"
        .balign 8
gdt:    .quad   0
        .word   0xFFFF, 0               # 08h code, 32-bit
        .byte   0, 0x9A, 0xCF, 0
        .word   0xFFFF, 0               # 10h data, 32-bit
        .byte   0, 0x92, 0xCF, 0
        .quad   0, 0, 0                 # 18h..28h the server's
        .word   0x67, 0                 # 30h TSS
        .byte   0, 0x89, 0, 0
gdt_end:
        .balign 4
        .word   0
gdtr:   .word   gdt_end - gdt - 1
        .long   0
        .word   0
idtr:   .word   0                       # interrupts stay off
        .long   0
        .balign 4
switch: .long   0, 0, 0                 # CR3, GDTR, IDTR
        .word   0, 0x30                 # LDTR, TR
        .long   protected
        .word   0x08
        .balign 4
vcpi_entry: .long 0
        .word   0x18
base:   .long   0
segment: .word  0
directory: .word 0
table:  .word   0
tss:    .space  104
        .bss
        .balign 16
pages:  .space  3 * 4096

        .section .note.GNU-stack, "", @progbits
