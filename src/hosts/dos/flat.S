# Flat real mode, what a DOS extender would otherwise give: a moment in
# protected mode loads DS, ES, FS, GS and SS with a 4 GB data descriptor, and
# back in real mode the segment registers take their old values again while
# the 386 keeps the 4 GB limits. Plain 32-bit offsets from DS then reach DOS
# blocks above 64 KB, A000h and B800h, and the show's pointers work as they
# are. CS keeps its 64 KB limit, so the code must stay below FFFFh.
#
# In V86 mode (EMM386, QEMM, a Windows DOS box) the switch is impossible:
# smsw reports PE = 1 and we refuse instead.
#
# int EnterFlatRealMode(void): 0 done, 1 V86 mode.

        .code16
        .text
        .globl EnterFlatRealMode
EnterFlatRealMode:
        smsw    %ax
        testb   $1, %al
        jz      1f
        movl    $1, %eax
        retl
1:
        pushfl
        xorl    %eax, %eax
        movw    %cs, %ax
        shll    $4, %eax
        addl    $gdt, %eax
        movl    %eax, gdtr + 2
        cli
        lgdtl   gdtr
        movl    %cr0, %eax
        orb     $1, %al
        movl    %eax, %cr0
        jmp     2f
2:      movw    $8, %bx
        movw    %bx, %ds
        movw    %bx, %es
        movw    %bx, %fs
        movw    %bx, %gs
        movw    %bx, %ss
        andb    $0xFE, %al
        movl    %eax, %cr0
        jmp     3f
3:      movw    %cs, %bx
        movw    %bx, %ds
        movw    %bx, %es
        movw    %bx, %fs
        movw    %bx, %gs
        movw    %bx, %ss
        popfl
        xorl    %eax, %eax
        retl

        .data
        .balign 8
        # Null descriptor, then data: base 0, limit FFFFFh pages (4 GB),
        # present, writable, 16-bit (B = 0: the stack still moves SP only).
gdt:    .quad   0
        .word   0xFFFF, 0x0000
        .byte   0x00, 0x92, 0x8F, 0x00
gdtr:   .word   15
        .long   0

        .section .note.GNU-stack, "", @progbits
