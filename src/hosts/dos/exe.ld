/* INVTRO.EXE's layout: an MZ header of two paragraphs without relocations,
   then the load module, linked at 0: the extender's real-mode stub first
   (below 64 KB, its own segment in real mode), then the 32-bit code, data
   and the static constructors. .bss and the stacks follow in the memory DOS
   gives beyond the file (minimum = maximum: the rest stays free for DOS
   blocks). */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
SECTIONS
{
  .mz 0x80000000 : AT(0) {
    SHORT(0x5A4D)
    SHORT(__file_bytes % 512)
    SHORT((__file_bytes + 511) / 512)
    SHORT(0)                                /* relocations */
    SHORT(2)                                /* header paragraphs */
    SHORT(__more_paragraphs)                /* minimum */
    SHORT(__more_paragraphs)                /* maximum */
    SHORT(0)                                /* SS, from the load segment */
    SHORT(rm_stack_top)                     /* SP */
    SHORT(0)                                /* checksum */
    SHORT(_start)                           /* IP */
    SHORT(0)                                /* CS */
    SHORT(0x1C)                             /* relocation table */
    SHORT(0)                                /* overlay */
    LONG(0)
  }
  .stub 0 : AT(32) { KEEP(*(.stub)) *(.rodata.stub) *(.data.stub) }
  __stub_end = .;
  .text ALIGN(16) : AT(ADDR(.text) + 32) { *(.text .text.*) }
  .rodata : AT(ADDR(.rodata) + 32) { *(.rodata .rodata.*) }
  .init_array : AT(ADDR(.init_array) + 32) {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    __init_array_end = .;
  }
  .data : AT(ADDR(.data) + 32) { *(.data .data.*) . = ALIGN(16); }
  __image_end = .;
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) . = ALIGN(16); _end = .; }
  __file_bytes = __image_end + 32;
  __more_paragraphs = (_end - __image_end) / 16;
  ASSERT(__stub_end <= 0x10000, "the real-mode stub must lie below 64 KB")
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gcc_except_table*) }
}
