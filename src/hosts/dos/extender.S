# INVTRO.EXE's own small DOS extender: the program runs in flat 32-bit
# protected mode, entered one of two ways:
#   raw    plain DOS, the processor in real mode (HIMEM or not): our GDT and
#          IDT, PE set by hand, A20 opened through XMS or port 92h;
#   VCPI   EMM386, QEMM and the like, the processor in V86 mode: int 67h
#          DE01h gives the server's page table for the first megabyte and
#          its entry, DE0Ch switches up (from V86) and down (a far call).
# A DPMI host without VCPI (a Windows DOS box) gets one line and exit 0.
#
# One address space: DOS loads the load module at L = (PSP + 10h) * 16;
# this stub lies at its start (below 64 KB, so real mode reaches it through
# CS = L / 16) and the 32-bit code and data follow. The 32-bit selectors have
# base L and a 4 GB limit: a pointer is an offset from L, and any linear
# address A is the pointer A - L, wrapping round 4 GB (dos_calls.hpp, Flat).
#
# Real-mode services: RealCall goes down (raw: PE cleared through a 16-bit
# segment; VCPI: the server's far call), simulates the interrupt or far call
# there (pushf, lcall through the IVT) and comes back up. Our IDT takes every
# interrupt in protected mode: an IRQ with a handler of ours (the sound card)
# runs it at once, any other is reflected down to its real-mode vector (the
# BIOS timer and keyboard). An IRQ of ours that arrives in real mode (during
# a DOS call) reaches the same handler through a real-mode stub that goes up.
# With the PIC at 08h, IRQs 0..7 share vectors with exceptions 8..15: the
# PIC's in-service register tells them apart (interrupts.cpp).

        .set    SEL_CODE32, 0x08
        .set    SEL_DATA32, 0x10
        .set    SEL_CODE16, 0x18
        .set    SEL_DATA16, 0x20
        .set    SEL_TSS, 0x28
        .set    SEL_VCPI, 0x30          # the server's three descriptors
        .set    RM_STACK_BYTES, 2048

# ---------------------------------------------------------------- real mode
        .section .stub, "ax"
        .code16
        .globl  _start
_start:
        movw    %ds, %ax                # DOS: DS = ES = the PSP
        movw    %cs, %bx
        movw    %bx, %ds
        movw    %bx, %es
        movw    %ax, psp_segment
        movw    %bx, load_segment
        movw    %bx, down_far + 2
        cld
        xorl    %eax, %eax
        movw    %bx, %ax
        shll    $4, %eax
        movl    %eax, extender_base

        # XMS, for memory in either mode and A20 in the raw one.
        movw    $0x4300, %ax
        int     $0x2F
        cmpb    $0x80, %al
        jne     1f
        movw    $0x4310, %ax
        int     $0x2F
        movw    %bx, xms_entry
        movw    %es, xms_entry + 2
        movw    %ds, %ax
        movw    %ax, %es
1:
        smsw    %ax
        testb   $1, %al
        jz      raw_setup
        call    vcpi_present
        jnc     vcpi_setup
        movw    $0x1687, %ax            # a DPMI host?
        int     $0x2F
        testw   %ax, %ax
        jnz     2f
        movw    $dpmi_message, %dx
        xorb    %al, %al
        jmp     message_exit
2:      movw    $v86_message, %dx
        movb    $1, %al
message_exit:
        pushw   %ax
        movb    $0x09, %ah
        int     $0x21
        popw    %ax
        movb    $0x4C, %ah
        int     $0x21

# Carry clear when an expanded-memory manager with VCPI answers int 67h.
vcpi_present:
        pushw   %es
        xorw    %ax, %ax
        movw    %ax, %es
        movl    %es:(0x67 * 4), %eax
        popw    %es
        testl   %eax, %eax
        jz      1f
        movw    $0xDE00, %ax
        int     $0x67
        testb   %ah, %ah
        jnz     1f
        clc
        ret
1:      stc
        ret

raw_setup:
        call    a20_enabled
        jnc     2f
        cmpw    $0, xms_entry + 2
        je      1f
        movb    $0x05, %ah              # XMS: local enable A20
        lcall   *xms_entry
        movb    $1, a20_opened
        jmp     2f
1:      inb     $0x92, %al              # the fast A20 gate
        orb     $2, %al
        andb    $0xFE, %al
        outb    %al, $0x92
        movb    $2, a20_opened
2:      call    a20_enabled
        jnc     3f
        movw    $a20_message, %dx
        movb    $1, %al
        jmp     message_exit
3:      call    common_setup
        cli
        lgdtl   gdtr
        lidtl   pm_idtr
        movl    %cr0, %eax
        orb     $1, %al
        movl    %eax, %cr0
        ljmpl   $SEL_CODE32, $pm_start

# Carry set when A20 is off: 0000:0500 and FFFF:0510 are the same byte.
a20_enabled:
        pushw   %ds
        pushw   %es
        xorw    %ax, %ax
        movw    %ax, %ds
        decw    %ax
        movw    %ax, %es
        movb    0x500, %bl
        movb    %es:0x510, %bh
        movb    $0x5A, 0x500
        movb    $0xA5, %es:0x510
        movb    0x500, %al
        movb    %bl, 0x500
        movb    %bh, %es:0x510
        popw    %es
        popw    %ds
        cmpb    $0xA5, %al
        je      1f
        clc
        ret
1:      stc
        ret

vcpi_setup:
        movb    $1, vcpi_mode
        movw    $0xDE0A, %ax            # where the server has the PICs
        int     $0x67
        movb    %bl, pic_master_base
        movb    %cl, pic_slave_base
        # The page directory and the first page table: 8 KB on a 4 KB
        # boundary, from a 12 KB DOS block cut back to end with them.
        movb    $0x48, %ah
        movw    $0x300, %bx
        int     $0x21
        jnc     1f
        movw    $memory_message, %dx
        movb    $1, %al
        jmp     message_exit
1:      movw    %ax, %es
        xorl    %edx, %edx
        movw    %ax, %dx
        shll    $4, %edx
        addl    $0xFFF, %edx
        andl    $0xFFFFF000, %edx
        movl    %edx, page_directory
        addl    $0x1000, %edx
        movl    %edx, page_table0
        addl    $0x1000, %edx
        shrl    $4, %edx
        movw    %es, %bx
        subw    %bx, %dx
        movw    %dx, %bx
        movb    $0x4A, %ah
        int     $0x21
        # Both pages zeroed, then the server fills the table's first entries.
        movl    page_directory, %edx
        shrl    $4, %edx
        movw    %dx, %es
        xorw    %di, %di
        xorl    %eax, %eax
        movw    $2048, %cx
        rep stosl
        movl    page_table0, %edx
        shrl    $4, %edx
        movw    %dx, %es
        xorw    %di, %di
        movw    $gdt + SEL_VCPI, %si
        movw    $0xDE01, %ax
        int     $0x67
        testb   %ah, %ah
        jz      2f
        movw    %ds, %ax
        movw    %ax, %es
        movw    $v86_message, %dx
        movb    $1, %al
        jmp     message_exit
2:      movl    %ebx, vcpi_entry
        # Above what the server mapped: linear = physical, to 4 MB.
        movzwl  %di, %edi
        movl    %edi, %eax
        shll    $10, %eax               # the entry's index times 4096
3:      cmpw    $4096, %di
        jae     4f
        movl    %eax, %edx
        orl     $7, %edx
        movl    %edx, %es:(%di)
        addl    $0x1000, %eax
        addw    $4, %di
        jmp     3b
4:      # Physical addresses as the server's table has them.
        movl    page_table0, %ebx
        shrl    $12, %ebx
        movl    %es:(,%ebx,4), %eax
        andl    $0xFFFFF000, %eax
        movl    %eax, page_table0_physical
        movl    page_directory, %ebx
        shrl    $12, %ebx
        movl    %es:(,%ebx,4), %eax
        andl    $0xFFFFF000, %eax
        movl    %eax, vcpi_switch           # CR3
        movl    page_directory, %edx
        shrl    $4, %edx
        movw    %dx, %es
        movl    page_table0_physical, %eax
        orl     $7, %eax
        movl    %eax, %es:0
        movw    %ds, %ax
        movw    %ax, %es
        call    common_setup
        movl    extender_base, %eax
        addl    $gdtr, %eax
        movl    %eax, vcpi_switch + 4
        movl    extender_base, %eax
        addl    $pm_idtr, %eax
        movl    %eax, vcpi_switch + 8
        movl    $pm_start, up_far
        cli
        jmp     go_up

# Both modes: the descriptors' bases, the IDT, the PIC masks, int 23h and
# 24h (Ctrl-C and DOS's critical errors, which must not end the program
# from inside a DOS call; DOS restores both from the PSP at the end).
common_setup:
        movl    extender_base, %eax
        movw    $gdt + SEL_CODE32, %bx
        movw    $4, %cx
1:      movw    %ax, 2(%bx)
        movl    %eax, %edx
        shrl    $16, %edx
        movb    %dl, 4(%bx)
        movb    %dh, 7(%bx)
        addw    $8, %bx
        loop    1b
        movl    %eax, %edx
        addl    $tss, %edx
        movw    %dx, 2(%bx)
        shrl    $16, %edx
        movb    %dl, 4(%bx)
        movb    %dh, 7(%bx)
        movl    %eax, %edx
        addl    $gdt, %edx
        movl    %edx, gdtr + 2
        movl    %eax, %edx
        addl    $idt, %edx
        movl    %edx, pm_idtr + 2
        # 256 interrupt gates to the entries of int_entries.
        movw    $idt, %bx
        movl    $int_entries, %edx
        movw    $256, %cx
2:      movw    %dx, (%bx)
        movw    $SEL_CODE32, 2(%bx)
        movw    $0x8E00, 4(%bx)
        movl    %edx, %eax
        shrl    $16, %eax
        movw    %ax, 6(%bx)
        addl    $10, %edx
        addw    $8, %bx
        loop    2b
        inb     $0x21, %al
        movb    %al, pic_masks
        inb     $0xA1, %al
        movb    %al, pic_masks + 1
        movw    $0x2523, %ax
        movw    $ignore_break, %dx
        int     $0x21
        movw    $0x2524, %ax
        movw    $fail_critical, %dx
        int     $0x21
        ret

ignore_break:
        iret
fail_critical:
        movb    $3, %al                 # fail the call
        iret

# Real-mode targets of go_down start here: our segment, the stack named,
# the real-mode IDT (raw only: lidt would fault in V86 mode).
        .macro  RM_ENTRY
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    down_ss, %ax
        movw    %ax, %ss
        movw    down_sp, %sp
        cmpb    $0, vcpi_mode
        jne     .Lrm\@
        lidt    rm_idtr
.Lrm\@:
        .endm

# A RealCall's real-mode half: rr in, the call, rr out, back up.
rm_call:
        RM_ENTRY
        cmpb    $0, rr_mode
        je      1f
        pushw   rr_flags                # the interrupt's flags image
1:      movl    rr_eax, %eax
        movl    rr_ebx, %ebx
        movl    rr_ecx, %ecx
        movl    rr_edx, %edx
        movl    rr_esi, %esi
        movl    rr_edi, %edi
        movl    rr_ebp, %ebp
        movw    rr_es, %es
        movw    rr_ds, %ds
        lcall   *%cs:rr_target
        pushfw
        pushw   %ds
        pushw   %cs
        popw    %ds
        popw    rr_ds
        popw    rr_flags
        movw    %es, rr_es
        movl    %eax, rr_eax
        movl    %ebx, rr_ebx
        movl    %ecx, rr_ecx
        movl    %edx, rr_edx
        movl    %esi, rr_esi
        movl    %edi, rr_edi
        movl    %ebp, rr_ebp
        cli
        movl    $up_return, up_far
        jmp     go_up

# Up to protected mode at up_far's offset, interrupts off.
go_up:
        cmpb    $0, vcpi_mode
        jne     1f
        lidtl   pm_idtr
        lgdtl   gdtr                    # a BIOS block move may have loaded its own
        movl    %cr0, %eax
        orb     $1, %al
        movl    %eax, %cr0
        ljmpl   *%cs:up_far
1:      andb    $0xFD, gdt + SEL_TSS + 5   # our TSS not busy, for LTR
        movl    up_far, %eax
        movl    %eax, vcpi_switch + 16
        movl    extender_base, %esi
        addl    $vcpi_switch, %esi
        movw    $0xDE0C, %ax
        int     $0x67

# The last way out: our IRQ vectors and the PIC masks as they were, A20
# closed again if we opened it, then DOS's end with the exit code.
rm_exit:
        RM_ENTRY
        xorw    %ax, %ax
        movw    %ax, %es
        xorw    %bx, %bx
1:      btw     %bx, hooked_irqs
        jnc     2f
        movzbw  pic_master_base, %di
        cmpw    $8, %bx
        jb      3f
        movzbw  pic_slave_base, %di
        subw    $8, %di
3:      addw    %bx, %di
        shlw    $2, %di
        movw    %bx, %si
        shlw    $2, %si
        movl    saved_irq_vectors(%si), %eax
        movl    %eax, %es:(%di)
2:      incw    %bx
        cmpw    $16, %bx
        jb      1b
        movw    %ds, %ax
        movw    %ax, %es
        movb    pic_masks, %al
        outb    %al, $0x21
        movb    pic_masks + 1, %al
        outb    %al, $0xA1
        sti
        cmpb    $1, a20_opened
        jne     4f
        movb    $0x06, %ah              # XMS: local disable A20
        lcall   *xms_entry
        jmp     5f
4:      cmpb    $2, a20_opened
        jne     5f
        inb     $0x92, %al
        andb    $0xFC, %al
        outb    %al, $0x92
5:      movb    exit_code, %al
        movb    $0x4C, %ah
        int     $0x21

# An IRQ of ours in real mode: up to its handler, down again, iret.
        .macro  RM_IRQ n
        .byte   0x6A, \n                # push $n
        .byte   0xE9                    # jmp rm_irq_common
        .word   rm_irq_common - (. + 2)
        .endm
        .globl  rm_irq_stubs
rm_irq_stubs:
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        RM_IRQ  \n
        .endr
rm_irq_common:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %sp, %bp
        movb    40(%bp), %al
        movb    %al, irq_current
        movw    %ss, irq_rm_ss
        movw    %sp, irq_rm_sp
        movl    $irq_up, up_far
        jmp     go_up
rm_irq_back:
        RM_ENTRY
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        addw    $2, %sp
        iret

# Down from protected mode, 16-bit half of the raw way: real-mode limits in
# the segment registers, PE off, the far jump to down_far.
down16:
        movw    $SEL_DATA16, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %fs
        movw    %ax, %gs
        movw    %ax, %ss
        movl    %cr0, %eax
        andb    $0xFE, %al
        movl    %eax, %cr0
        ljmpw   *%cs:down_far

        .section .rodata.stub, "a"
dpmi_message:
        .ascii  "This InvTro cannot run under MS-Windows or another DPMI host: "
        .ascii  "please run it from DOS.\r\n$"
v86_message:
        .ascii  "This InvTro cannot run under this memory manager: it needs plain "
        .ascii  "DOS or a VCPI manager (EMM386, QEMM).\r\n$"
a20_message:
        .ascii  "This InvTro could not enable the A20 line.\r\n$"
memory_message:
        .ascii  "Not enough memory to start\r\n$"

        .section .data.stub, "aw"
        .balign 8
        .globl  gdt
gdt:    .quad   0
        .word   0xFFFF, 0               # 08h code, 32-bit, 4 GB
        .byte   0, 0x9A, 0xCF, 0
        .word   0xFFFF, 0               # 10h data, 32-bit, 4 GB
        .byte   0, 0x92, 0xCF, 0
        .word   0xFFFF, 0               # 18h code, 16-bit, 64 KB
        .byte   0, 0x9A, 0x00, 0
        .word   0xFFFF, 0               # 20h data, 16-bit, 64 KB
        .byte   0, 0x92, 0x00, 0
        .word   0x67, 0                 # 28h TSS (VCPI loads TR with it)
        .byte   0, 0x89, 0x00, 0
        .quad   0, 0, 0                 # 30h..40h the VCPI server's
gdt_end:
        .balign 4
        .word   0
gdtr:   .word   gdt_end - gdt - 1
        .long   0
        .word   0
pm_idtr:
        .word   256 * 8 - 1
        .long   0
        .word   0
rm_idtr:
        .word   0x3FF
        .long   0
        .balign 4
        .globl  extender_base, vcpi_mode, pic_master_base, pic_slave_base
        .globl  xms_entry, psp_segment, load_segment, exit_code
        .globl  hooked_irqs, saved_irq_vectors, page_directory, page_table0
extender_base:  .long 0
page_directory: .long 0                 # linear; VCPI only
page_table0:    .long 0
page_table0_physical: .long 0
xms_entry:      .long 0
vcpi_entry:     .long 0                 # the server's far entry
                .word SEL_VCPI
        .balign 4
# DE0Ch's structure: CR3, GDTR's and IDTR's linear addresses, LDTR, TR,
# EIP, CS.
vcpi_switch:
        .long   0, 0, 0
        .word   0, SEL_TSS
        .long   0
        .word   SEL_CODE32
        .balign 4
up_far: .long   0                       # where go_up lands
        .word   SEL_CODE32
        .balign 4
down_far:
down_ip: .word  0                       # where go_down lands
        .word   0                       # our real-mode segment
down_ss: .word  0
down_sp: .word  0
psp_segment:    .word 0
load_segment:   .word 0
irq_rm_ss:      .word 0
irq_rm_sp:      .word 0
hooked_irqs:    .word 0                 # bit n: IRQ n's vector is ours
pic_masks:      .word 0
pic_master_base: .byte 0x08
pic_slave_base: .byte 0x70
vcpi_mode:      .byte 0
a20_opened:     .byte 0                 # 1 through XMS, 2 through port 92h
irq_current:    .byte 0
exit_code:      .byte 0
rr_mode:        .byte 0                 # 1 an interrupt, 0 a far call
        .balign 4
saved_irq_vectors: .space 64
rr_target:      .long 0
        .globl  rr
# RealRegisters (extender.hpp), as the real-mode half loads and stores them.
rr:
rr_eax: .long 0
rr_ebx: .long 0
rr_ecx: .long 0
rr_edx: .long 0
rr_esi: .long 0
rr_edi: .long 0
rr_ebp: .long 0
rr_ds:  .word 0
rr_es:  .word 0
rr_flags: .word 0
rr_ip:  .word 0
rr_cs:  .word 0
        .word 0
        .balign 4
tss:    .long   0, 0, SEL_DATA32
        .space  104 - 12
        .balign 8
idt:    .space  256 * 8
        .balign 16
rm_stack: .space RM_STACK_BYTES
        .globl  rm_stack_top
rm_stack_top:

# ----------------------------------------------------------- protected mode
        .text
        .code32

        .macro  PM_ENTRY stack
        movw    $SEL_DATA32, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %fs
        movw    %ax, %gs
        movw    %ax, %ss
        movl    \stack, %esp
        cld
        .endm

pm_start:
        PM_ENTRY $pm_stack_top
        movl    $__bss_start, %edi
        movl    $_end, %ecx
        subl    %edi, %ecx
        xorl    %eax, %eax
        rep stosb
        movl    $__init_array_start, %esi
1:      cmpl    $__init_array_end, %esi
        jae     2f
        pushl   %esi
        call    *(%esi)
        popl    %esi
        addl    $4, %esi
        jmp     1b
2:      sti
        call    DosMain
        pushl   %eax
        call    ExtenderExit

# void ExtenderExit(int code): down for good, to rm_exit.
        .globl  ExtenderExit
ExtenderExit:
        cli
        movl    4(%esp), %eax
        movb    %al, exit_code
        movw    $rm_exit, down_ip
        movw    load_segment, %ax
        movw    %ax, down_ss
        movw    $rm_stack_top, down_sp
        jmp     go_down

# Down to real mode at down_far, with down_ss:down_sp, interrupts off.
go_down:
        cmpb    $0, vcpi_mode
        jne     1f
        ljmp    $SEL_CODE16, $down16
1:      movzwl  load_segment, %eax
        pushl   $0                      # GS
        pushl   $0                      # FS
        pushl   %eax                    # DS
        pushl   %eax                    # ES
        movzwl  down_ss, %ecx
        pushl   %ecx
        movzwl  down_sp, %ecx
        pushl   %ecx
        pushl   $0                      # EFLAGS: the server's
        pushl   %eax                    # CS
        movzwl  down_ip, %ecx
        pushl   %ecx                    # EIP
        movl    $0xDE0C, %eax
        lcall   *vcpi_entry

# int RealCall(int vector, RealRegisters* regs): vector >= 0 an interrupt
# through the IVT, -1 a far call to regs->cs:regs->ip.
        .globl  RealCall
RealCall:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushfl
        cli
        movl    24(%esp), %eax
        movl    28(%esp), %esi
        testl   %eax, %eax
        js      1f
        shll    $2, %eax
        subl    extender_base, %eax
        movl    (%eax), %eax
        movl    %eax, rr_target
        movb    $1, rr_mode
        jmp     2f
1:      movl    34(%esi), %eax
        movl    %eax, rr_target
        movb    $0, rr_mode
2:      movl    $rr, %edi
        movl    $10, %ecx
        rep movsl
        movl    %esp, pm_saved_esp
        movw    $rm_call, down_ip
        movw    load_segment, %ax
        movw    %ax, down_ss
        movw    $rm_stack_top, down_sp
        jmp     go_down
up_return:
        PM_ENTRY pm_saved_esp
        movl    28(%esp), %edi
        movl    $rr, %esi
        movl    $10, %ecx
        rep movsl
        popfl
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret

# The IRQ that came in real mode, on the IRQ stack, then down again.
irq_up:
        PM_ENTRY $irq_stack_top
        movzbl  irq_current, %eax
        pushl   %eax
        call    RunIrqHandler
        addl    $4, %esp
        cli
        movw    $rm_irq_back, down_ip
        movw    irq_rm_ss, %ax
        movw    %ax, down_ss
        movw    irq_rm_sp, %ax
        movw    %ax, down_sp
        jmp     go_down

# 256 entries of 10 bytes each: push the vector, to int_common.
        .balign 16
int_entries:
        .set    vector, 0
        .rept   256
        .byte   0x68                    # pushl $vector
        .long   vector
        .byte   0xE9                    # jmp int_common
        .long   int_common - (. + 4)
        .set    vector, vector + 1
        .endr
int_common:
        pushal
        pushl   %ds
        pushl   %es
        pushl   %fs
        pushl   %gs
        movw    $SEL_DATA32, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        pushl   48(%esp)
        call    InterruptArrived
        addl    $4, %esp
        popl    %gs
        popl    %fs
        popl    %es
        popl    %ds
        popal
        addl    $4, %esp
        iretl

        .bss
        .balign 16
pm_saved_esp: .long 0
        .balign 16
        .space  4096                    # the tour, SETUP, the kit's lines and the IRQs in it take under 1.3 KB
pm_stack_top:
        .space  2048
irq_stack_top:

        .section .note.GNU-stack, "", @progbits
