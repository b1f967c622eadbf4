# Start-up of INVTRO.COM, what a C runtime's crt0 stands in for on DOS.
#
# DOS loads a .COM at offset 100h of one segment (CS = DS = ES = SS = the
# PSP's segment) and gives it all free conventional memory. Here we:
#   - shrink that block to 64 KB (int 21h, AH=4Ah), so that the program's
#     own allocations (AH=48h) find memory;
#   - put the stack at the top of the segment, high word of ESP cleared,
#     because -m16 code addresses locals through the full ESP;
#   - clear .bss, run the static constructors of .init_array;
#   - call DosMain and end with its result (int 21h, AH=4Ch).
# Every call into C++ is calll: -m16 code returns with retl.

        .code16
        .section .startup, "ax"
        .globl _start
_start:
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $0xFFFC, %esp
        sti
        cld

        # The block must be 64 KB: DOS gave less when memory is short.
        movw    $0x1000, %bx
        movb    $0x4A, %ah
        int     $0x21
        jnc     1f
        movw    $no_memory, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4CFF, %ax
        int     $0x21
1:
        # .bss lies below 64 KB: 16-bit string addressing reaches all of it.
        movw    $__bss_start, %di
        movw    $_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb

        movw    $__init_array_start, %si
2:      cmpw    $__init_array_end, %si
        jae     3f
        pushw   %si
        calll   *(%si)
        popw    %si
        addw    $4, %si
        jmp     2b
3:
        calll   DosMain
        movb    $0x4C, %ah
        int     $0x21

        .section .rodata
no_memory:
        .ascii  "Not enough memory to start\r\n$"

        .section .note.GNU-stack, "", @progbits
