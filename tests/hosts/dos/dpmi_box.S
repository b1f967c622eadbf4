# DPMIBOX.COM: makes DOS look like a DPMI host without VCPI (a Windows DOS
# box) to the programs after it: a resident part answers int 2Fh AX=1687h
# (DPMI installed) and refuses int 67h AX=DE00h (no VCPI). Run after
# V86.COM, so that the processor is in V86 mode as well.

        .code16
        .text
        .globl  _start
_start:
        jmp     install

new2f:  cmpw    $0x1687, %ax
        jne     1f
        xorw    %ax, %ax                # a DPMI host: 32-bit clients, a 386
        movw    $1, %bx
        movb    $3, %cl
        movw    $0x005A, %dx
        xorw    %si, %si
        iret
1:      ljmp    *%cs:old2f

new67:  cmpw    $0xDE00, %ax
        jne     1f
        movb    $0x84, %ah              # function not supported
        iret
1:      ljmp    *%cs:old67

old2f:  .long   0
old67:  .long   0
resident_end:

install:
        movw    $0x352F, %ax
        int     $0x21
        movw    %bx, old2f
        movw    %es, old2f + 2
        movw    $0x3567, %ax
        int     $0x21
        movw    %bx, old67
        movw    %es, old67 + 2
        movw    $0x252F, %ax
        movw    $new2f, %dx
        int     $0x21
        movw    $0x2567, %ax
        movw    $new67, %dx
        int     $0x21
        movw    $resident_end + 15, %dx
        shrw    $4, %dx
        movw    $0x3100, %ax
        int     $0x21

        .section .note.GNU-stack, "", @progbits
