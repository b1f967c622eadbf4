# The sound card's interrupt entry (sound_hardware.cpp's SoundIrq). The IRQ may come while DOS or the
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
        # The deepest paths from here were measured at 236 bytes (a late
        # Sound Blaster block mixed as a row starts) and 195 (a tick of the
        # UltraSound's voices): twice that, for the program's one segment
        # has little to spare.
irq_stack:  .space 512
irq_stack_top:

        .section .note.GNU-stack, "", @progbits
