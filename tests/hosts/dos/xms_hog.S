# XMSHOG.COM: takes every free block of extended memory from the XMS driver
# and ends without giving them back (XMS blocks outlive the program), so
# that the programs after it find none.

        .code16
        .text
        .globl  _start
_start:
        movw    $0x4300, %ax
        int     $0x2F
        cmpb    $0x80, %al
        jne     done
        movw    $0x4310, %ax
        int     $0x2F
        movw    %bx, entry
        movw    %es, entry + 2
1:      movb    $0x08, %ah              # the largest free block, in KB
        lcall   *entry
        testw   %ax, %ax
        jz      done
        movw    %ax, %dx
        movb    $0x09, %ah              # allocate it
        lcall   *entry
        cmpw    $1, %ax
        je      1b
done:   movw    $0x4C00, %ax
        int     $0x21

        .data
entry:  .long   0

        .section .note.GNU-stack, "", @progbits
