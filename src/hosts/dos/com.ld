/* INVTRO.COM's layout: one segment, code from 100h (after the PSP), then
   read-only data, data, the static constructors and .bss. objcopy writes
   everything up to the end of .data; .bss and the stack follow in the same
   64 KB segment. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  .text : { *(.startup) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  __com_end = .;
  .bss : { __bss_start = .; *(.bss .bss.*) *(COMMON) _end = .; }
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gcc_except_table*) }
}
