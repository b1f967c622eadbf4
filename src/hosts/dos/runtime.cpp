// The little of a C and C++ runtime the show needs on DOS, where no libc can
// be linked (the system's is Linux's; libgcc is, for its arithmetic):
//   - memcpy, memmove, memset, memcmp, strlen: the block moves a dword at a
//     time with rep movsl and rep stosl;
//   - sin, cos, sqrt on the x87, and lround rounding halves away from zero;
//   - operator new and delete over one DOS block (dos_heap.hpp);
//   - std::terminate and the few libstdc++ helpers a header may call.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>

#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/dos_heap.hpp"

extern "C" {

void* memcpy(void* dest, const void* src, std::size_t n) {
  void* const result = dest;
  std::size_t words = n / 4;
  std::size_t rest = n % 4;
  asm volatile("rep movsl (%%esi), %%es:(%%edi)" : "+D"(dest), "+S"(src), "+c"(words)::"memory");
  asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(dest), "+S"(src), "+c"(rest)::"memory");
  return result;
}

void* memmove(void* dest, const void* src, std::size_t n) {
  auto* d = static_cast<std::uint8_t*>(dest);
  const auto* s = static_cast<const std::uint8_t*>(src);
  if (d <= s || d >= s + n) return memcpy(dest, src, n);
  // Overlapping with the destination above: copy from the end down.
  const std::uint8_t* last = s + n - 1;
  std::uint8_t* lastDest = d + n - 1;
  asm volatile("std\n\trep movsb (%%esi), %%es:(%%edi)\n\tcld"
               : "+D"(lastDest), "+S"(last), "+c"(n)::"memory");
  return dest;
}

void* memset(void* dest, int value, std::size_t n) {
  void* const result = dest;
  const std::uint32_t byte = static_cast<std::uint8_t>(value);
  const std::uint32_t pattern = byte * 0x01010101u;
  std::size_t words = n / 4;
  std::size_t rest = n % 4;
  asm volatile("rep stosl %%eax, %%es:(%%edi)" : "+D"(dest), "+c"(words) : "a"(pattern) : "memory");
  asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(dest), "+c"(rest) : "a"(pattern) : "memory");
  return result;
}

int memcmp(const void* a, const void* b, std::size_t n) {
  const auto* x = static_cast<const std::uint8_t*>(a);
  const auto* y = static_cast<const std::uint8_t*>(b);
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* s, int c, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(s);
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == static_cast<std::uint8_t>(c)) return const_cast<std::uint8_t*>(p + i);
  }
  return nullptr;
}

std::size_t strlen(const char* s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

double sin(double x) {
  double result;
  asm("fsin" : "=t"(result) : "0"(x));
  return result;
}

double cos(double x) {
  double result;
  asm("fcos" : "=t"(result) : "0"(x));
  return result;
}

double sqrt(double x) {
  double result;
  asm("fsqrt" : "=t"(result) : "0"(x));
  return result;
}

double fabs(double x) {
  return x < 0 ? -x : x;
}

// The C library's rounding: to nearest, halves away from zero. a - n is
// exact for every value a long can hold.
long lround(double x) {
  const double a = fabs(x);
  long n = static_cast<long>(a);
  if (a - static_cast<double>(n) >= 0.5) ++n;
  return x < 0 ? -n : n;
}

[[noreturn]] void abort() {
  invtro::dos::WriteStandardError("invtro: internal error, stopped\r\n");
  invtro::dos::ExitProgram(255);
}

// Static destructors never run: the program ends through int 21h, 4Ch.
int __cxa_atexit(void (*)(void*), void*, void*) {
  return 0;
}
void* __dso_handle = nullptr;

void __cxa_pure_virtual() {
  abort();
}

}  // extern "C"

namespace std {

void terminate() noexcept {
  abort();
}

// Header code that would throw calls these; without exceptions they stop.
void __throw_out_of_range_fmt(const char*, ...) {
  abort();
}
void __throw_length_error(const char*) {
  abort();
}
void __throw_bad_alloc() {
  abort();
}
void __throw_bad_array_new_length() {
  abort();
}
void __throw_bad_optional_access() {
  abort();
}

}  // namespace std

void* operator new(std::size_t bytes) {
  void* p = invtro::dos::HeapAllocate(bytes);
  if (p == nullptr) {
    invtro::dos::WriteStandardError("invtro: out of memory\r\n");
    invtro::dos::ExitProgram(255);
  }
  return p;
}
void* operator new[](std::size_t bytes) {
  return operator new(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return invtro::dos::HeapAllocate(bytes);
}
void operator delete(void* p) noexcept {
  invtro::dos::HeapFree(p);
}
void operator delete[](void* p) noexcept {
  invtro::dos::HeapFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
  invtro::dos::HeapFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  invtro::dos::HeapFree(p);
}
