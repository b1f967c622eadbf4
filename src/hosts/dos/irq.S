# The Sound Blaster's interrupt entry. The IRQ may come while DOS or the
# BIOS runs on a stack of its own, but the C++ handler addresses its locals
# from DS (SS = DS in this program): so it gets a stack of its own in our
# segment, and DS and ES our segment, which is CS here.

        .code16
        .text
        .globl SoundIrqEntry
SoundIrqEntry:
        pushal
        pushw   %ds
        pushw   %es
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ss, saved_ss
        movl    %esp, saved_esp
        movw    %ax, %ss
        movl    $irq_stack_top, %esp
        cld
        calll   SoundIrq
        movw    saved_ss, %ss
        movl    saved_esp, %esp
        popw    %es
        popw    %ds
        popal
        iret

        .bss
        .balign 4
saved_esp:  .long 0
saved_ss:   .word 0
        .balign 16
        # The player's deepest path from here (a late block mixed as a row
        # starts) was measured at 234 bytes.
irq_stack:  .space 1024
irq_stack_top:

        .section .note.GNU-stack, "", @progbits
