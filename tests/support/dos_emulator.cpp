/*
 * Runs a 16-bit DOS program under Unicorn and answers its BIOS and DOS calls in C++, with mem_
 * serving as both the guest's memory and a buffer the host reads directly. A program is loaded
 * once: load picks the COM or EXE path, build_psp lays out the surrounding DOS structures and
 * start sets the registers. After that run executes until a hook calls stop, and it can be called
 * again after a key wait or an instruction limit. Each software interrupt passes through
 * interrupt, which chooses between the program's own handler, a registered service and the
 * built-in answers. Screen, key queue, open files and memory tops persist between calls.
 */
#include "support/dos_emulator.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kal::test {

namespace {

// The extra 64 KB lets word accesses that start at the last byte of the first megabyte, as in the
// EXE relocation loop, stay inside the buffer. The size must stay a multiple of 4096, which both
// aligned_alloc and the Unicorn mapping need.
constexpr std::uint32_t kMemorySize = 0x110000;  // 1 MB and the area just above it
constexpr std::uint16_t kBiosSeg = 0xF000;       // one "INT n; RETF 2" per vector
constexpr std::uint16_t kBiosData = 0x0040;
constexpr int kRows = 25;
// "Key ready?" answered "no" this often in a row means the program is
// waiting for a key in a loop of its own.
constexpr int kIdlePolls = 1000;

// Reads a little-endian word without a bounds check, so callers must have checked the size first.
// load_exe does this with its 1Ch byte minimum and its relocation table test.
std::uint16_t word_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

bool is_text_mode(std::uint8_t m) { return m <= 3 || m == 7; }

// Changes ASCII letters only; bytes above 7Fh in a DOS file name pass through as they are.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The digits argument is a minimum width, padded with zeros: hex(0x21, 4) gives "0021".
std::string hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

}  // namespace

DosEmulator::DosEmulator(DosOptions options) : options_(std::move(options)) {
  // uc_mem_map_ptr wants a page-aligned host pointer. Because the guest runs on this very buffer,
  // a store into mem_ is visible to the program and the program's stores are visible to peek and
  // read.
  mem_ = static_cast<std::uint8_t*>(std::aligned_alloc(4096, kMemorySize));
  if (!mem_) throw std::runtime_error("DosEmulator: no memory");
  std::memset(mem_, 0, kMemorySize);
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc_) != UC_ERR_OK) throw std::runtime_error("uc_open failed");
  if (uc_mem_map_ptr(uc_, 0, kMemorySize, UC_PROT_ALL, mem_) != UC_ERR_OK)
    throw std::runtime_error("uc_mem_map_ptr failed");
  uc_hook h;
  // A begin address above the end address (1 and 0) tells Unicorn to call the hook for the whole
  // address space.
  uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&DosEmulator::on_code), this, 1, 0);
  uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&DosEmulator::on_intr), this, 1, 0);

  // Every vector leads to a BIOS entry that asks the services, so a program
  // that calls an old vector far (as chained handlers do) reaches them too.
  for (int n = 0; n < 256; ++n) {
    // Entries are 8 bytes apart, so the offset alone identifies the vector: INT 21h has its entry
    // at F000:0108. interrupt relies on this spacing, so both places must change together.
    std::uint16_t at = static_cast<std::uint16_t>(n * 8);
    // RETF 2 discards the flags word that the caller pushed instead of restoring it. An IRET here
    // would undo the carry and zero results that the services leave in the live flags.
    std::uint8_t entry[] = {0xCD, static_cast<std::uint8_t>(n), 0xCA, 0x02, 0x00};
    std::memcpy(mem_ + linear(kBiosSeg, at), entry, sizeof entry);
    std::uint8_t* v = mem_ + n * 4;
    v[0] = static_cast<std::uint8_t>(at);
    v[1] = static_cast<std::uint8_t>(at >> 8);
    v[2] = kBiosSeg & 0xFF;
    v[3] = kBiosSeg >> 8;
  }
  std::uint8_t* bda = mem_ + linear(kBiosData, 0);
  // memory_top counts paragraphs of 16 bytes, and 64 of them make a kilobyte: A000h gives 640. INT
  // 12h reports the same figure.
  std::uint16_t kb = static_cast<std::uint16_t>(options_.memory_top / 64);
  bda[0x13] = static_cast<std::uint8_t>(kb);
  bda[0x14] = static_cast<std::uint8_t>(kb >> 8);
  bda[0x84] = kRows - 1;
  set_mode(options_.video_mode, true);
  // set_mode records each mode it sets, so the initial one is dropped here to leave only modes the
  // program asked for.
  modes_set_.clear();
}

DosEmulator::~DosEmulator() {
  // Unicorn keeps a bitmap for each page of code that the program wrote
  // into, and frees it when the page's translations are dropped, but not
  // on closing; dropping them all first returns it.
  if (uc_) uc_ctl(uc_, UC_CTL_WRITE(UC_CTL_TB_FLUSH, 0));
  // Closing comes before freeing mem_, since the engine still has the buffer mapped until then.
  if (uc_) uc_close(uc_);
  std::free(mem_);
}

// ---------------------------------------------------------------- loading

bool DosEmulator::load(std::span<const std::uint8_t> file) {
  // A failed load leaves loaded_ false, so another file may be tried on the same object. After a
  // success start has set loaded_ and a second load is refused.
  load_error_.clear();
  if (loaded_) {
    load_error_ = "a program is loaded already";
    return false;
  }
  // A PSP at 0100h or above leaves room below it for the environment and arena headers: the lowest
  // header is at psp - 12h, for 0100h linear address 0EE0h, clear of the vector table and the BIOS
  // data area. The upper bound keeps the program below video memory at A000h.
  if (options_.psp < 0x0100 || options_.psp >= options_.memory_top || options_.memory_top > 0xA000) {
    load_error_ = "bad memory layout";
    return false;
  }
  // A negative junk value leaves the memory zeroed. The fill has to come before the loaders,
  // because it covers the area where they put the PSP and the image.
  if (options_.junk >= 0)
    std::memset(mem_ + linear(options_.psp, 0), options_.junk,
                (std::size_t{options_.memory_top} - options_.psp) * 16);
  // DOS looks at the signature, never at the name.
  bool mz = file.size() >= 2 && ((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M'));
  bool ok = mz ? load_exe(file) : load_com(file);
  // The program's own file becomes openable under its path, so code that reads data or overlays
  // from its own file finds it.
  if (ok && !options_.program_path.empty())
    add_file(options_.program_path, std::vector<std::uint8_t>(file.begin(), file.end()));
  return ok;
}

bool DosEmulator::load_com(std::span<const std::uint8_t> file) {
  const std::uint16_t psp = options_.psp;
  std::uint32_t avail = (std::uint32_t{options_.memory_top} - psp) * 16;
  // One segment is the most a COM program addresses from its PSP, and less when memory ends
  // sooner. The initial stack pointer is derived from this size.
  std::uint32_t segment = std::min<std::uint32_t>(avail, 0x10000);
  std::size_t n = file.size();
  // MS-DOS reads as much as it would take, and a read that comes back full
  // means a file too big: FF00h bytes (DOS 3 to 6) or 0FFFFh (DOS 2), less
  // when the memory is smaller than a segment.
  if (options_.com_limit == ComLimit::refuse || options_.com_limit == ComLimit::full_read) {
    std::size_t read = options_.com_limit == ComLimit::refuse ? 0xFF00 : 0xFFFF;
    read = std::min<std::size_t>(read, avail > 0x100 ? avail - 0x100 : 0);
    // Equality counts as too big, since a full read cannot show whether more was left. With ample
    // memory, ComLimit::refuse takes a file of FEFFh bytes and rejects one of FF00h.
    if (n >= read) {
      load_error_ = "program too big to fit in memory";
      return false;
    }
  } else if (n + 0x100 + 2 > segment) {
    switch (options_.com_limit) {
      case ComLimit::refuse:
      case ComLimit::full_read:
        break;
      case ComLimit::segment:
        // The file is cut rather than refused: in a full 64 KB segment the first 65280 bytes are
        // kept, which is 10000h less the 100h of the PSP.
        n = std::min<std::size_t>(n, segment - 0x100);
        break;
      case ComLimit::whole:
        // Here the image may run past the 64 KB segment, and only the memory up to memory_top
        // limits it.
        if (n + 0x100 > avail) {
          load_error_ = "insufficient memory";
          return false;
        }
        break;
    }
  }
  build_psp(options_.memory_top);
  std::memcpy(mem_ + linear(psp, 0x100), file.data(), n);
  // The stack starts at the top of the segment with a zero word on it, so
  // that a RET leads to the INT 20h at PSP:0000.
  std::uint16_t sp = static_cast<std::uint16_t>(segment - 2);
  pokew(psp, sp, 0);
  start(psp, 0x100, psp, sp);
  return true;
}

bool DosEmulator::load_exe(std::span<const std::uint8_t> file) {
  if (file.size() < 0x1C) {
    load_error_ = "header too short";
    return false;
  }
  std::uint32_t cblp = word_at(file, 2), cp = word_at(file, 4), crlc = word_at(file, 6),
                cparhdr = word_at(file, 8), minalloc = word_at(file, 0x0A), maxalloc = word_at(file, 0x0C),
                lfarlc = word_at(file, 0x18);
  std::uint16_t ss = word_at(file, 0x0E), sp = word_at(file, 0x10), ip = word_at(file, 0x14),
                cs = word_at(file, 0x16);
  // The page count includes the last page, and a nonzero cblp says how much of that page is used.
  // With cp = 3 and cblp = 80 the length is 1536 - 432 = 1104, that is two full pages and 80
  // bytes.
  std::uint32_t file_len = cp * 512 - (cblp ? 512 - (cblp & 511) : 0);
  std::uint32_t header = cparhdr * 16;
  // These tests also protect the unsigned arithmetic below: without them a zero page count or an
  // oversized header would make the subtractions wrap to huge lengths.
  if (cp == 0 || header > file_len || header > file.size()) {
    load_error_ = "bad EXE header";
    return false;
  }
  if (lfarlc + crlc * 4 > file.size()) {
    load_error_ = "relocation table beyond the file";
    return false;
  }
  std::uint32_t image_len = file_len - header;
  // A file shorter than its header claims is still loaded. Only the bytes present are copied,
  // while the memory needed is worked out from the claimed length.
  std::uint32_t present = std::min<std::uint32_t>(image_len, static_cast<std::uint32_t>(file.size()) - header);
  std::uint32_t image_paras = (image_len + 15) / 16;
  const std::uint16_t psp = options_.psp;
  const std::uint16_t start_seg = static_cast<std::uint16_t>(psp + 0x10);
  std::uint32_t avail = std::uint32_t{options_.memory_top} - psp;
  // In paragraphs: 10h for the PSP, the image rounded up, and the minimum extra memory the header
  // asks for.
  std::uint32_t need = 0x10 + image_paras + minalloc;
  if (need > avail) {
    load_error_ = "insufficient memory";
    return false;
  }
  // A maxalloc of 0 gives just the minimum. Otherwise the block grows towards the maximum but
  // stops at the memory available, so the common FFFFh takes all of it. The max with need covers a
  // maxalloc below minalloc.
  std::uint32_t block = maxalloc == 0 ? need : std::min<std::uint32_t>(avail, std::max(need, 0x10 + image_paras + maxalloc));
  build_psp(static_cast<std::uint16_t>(psp + block));
  std::memcpy(mem_ + linear(start_seg, 0), file.data() + header, present);
  // Each table entry is an offset and a segment relative to the image, pointing at a word that
  // holds a segment value. Adding start_seg turns that value into a real one: with psp 0100h the
  // image starts at 0110h, so a stored 0020h becomes 0130h. The image must already be copied at
  // this point.
  for (std::uint32_t i = 0; i < crlc; ++i) {
    std::uint16_t off = word_at(file, lfarlc + i * 4);
    std::uint16_t seg = word_at(file, lfarlc + i * 4 + 2);
    std::uint32_t at = (linear(static_cast<std::uint16_t>(start_seg + seg), 0) + off) & 0xFFFFF;
    std::uint16_t v = static_cast<std::uint16_t>(mem_[at] | (mem_[at + 1] << 8));
    v = static_cast<std::uint16_t>(v + start_seg);
    mem_[at] = static_cast<std::uint8_t>(v);
    mem_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  start(static_cast<std::uint16_t>(start_seg + cs), ip, static_cast<std::uint16_t>(start_seg + ss), sp);
  return true;
}

// Lays out, from low to high, the environment's arena header, the environment, the program's arena
// header and the PSP. memory_end is the first paragraph past the program's block, and it also
// becomes the starting point for function 48h allocations.
void DosEmulator::build_psp(std::uint16_t memory_end) {
  const std::uint16_t psp = options_.psp;
  block_end_ = alloc_top_ = memory_end;
  // The environment (16 paragraphs) and its arena header lie below the
  // program's own arena header.
  const std::uint16_t env = static_cast<std::uint16_t>(psp - 0x11);
  auto arena = [&](std::uint16_t seg, char kind, std::uint16_t owner, std::uint16_t size) {
    std::uint8_t* m = mem_ + linear(seg, 0);
    std::memset(m, 0, 16);
    m[0] = static_cast<std::uint8_t>(kind);
    m[1] = static_cast<std::uint8_t>(owner);
    m[2] = static_cast<std::uint8_t>(owner >> 8);
    m[3] = static_cast<std::uint8_t>(size);
    m[4] = static_cast<std::uint8_t>(size >> 8);
  };
  arena(static_cast<std::uint16_t>(env - 1), 'M', psp, 0x10);
  arena(static_cast<std::uint16_t>(psp - 1), 'Z', psp, static_cast<std::uint16_t>(memory_end - psp));
  // DOS 3 and later name the program behind the environment's strings.
  std::string e = std::string("PATH=C:\\") + '\0' + "COMSPEC=C:\\COMMAND.COM" + '\0' + '\0';
  // The word 1 after the double zero is the count of strings that follow. The cut at 200
  // characters keeps the whole text within 256 bytes: 33 for the variables, 2 for the count, 200
  // and a final zero make 236.
  if (options_.dos_major >= 3 && !options_.program_path.empty())
    e += std::string("\1\0", 2) + options_.program_path.substr(0, 200) + '\0';
  std::memset(mem_ + linear(env, 0), 0, 256);
  std::memcpy(mem_ + linear(env, 0), e.data(), e.size());

  std::uint8_t* p = mem_ + linear(psp, 0);
  std::memset(p, 0, 256);
  p[0x00] = 0xCD;  // INT 20h
  p[0x01] = 0x20;
  p[0x02] = static_cast<std::uint8_t>(memory_end);
  p[0x03] = static_cast<std::uint8_t>(memory_end >> 8);
  const std::uint8_t cpm_call[] = {0x9A, 0xF0, 0xFE, 0x1D, 0xF0};
  std::memcpy(p + 0x05, cpm_call, sizeof cpm_call);
  p[0x16] = static_cast<std::uint8_t>(psp);
  p[0x17] = static_cast<std::uint8_t>(psp >> 8);
  const std::uint8_t handles[20] = {1, 1, 1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(p + 0x18, handles, sizeof handles);
  p[0x2C] = static_cast<std::uint8_t>(env);
  p[0x2D] = static_cast<std::uint8_t>(env >> 8);
  // The handle table's size, followed by a far pointer to it at PSP:0018. dos_file keeps its open
  // files in handles_ and does not update this guest table, though it uses the same limit of 20.
  p[0x32] = 20;
  p[0x34] = 0x18;
  p[0x36] = static_cast<std::uint8_t>(psp);
  p[0x37] = static_cast<std::uint8_t>(psp >> 8);
  std::memset(p + 0x38, 0xFF, 4);
  p[0x50] = 0xCD;  // INT 21h; RETF
  p[0x51] = 0x21;
  p[0x52] = 0xCB;
  std::memset(p + 0x5D, ' ', 11);  // two empty FCBs
  std::memset(p + 0x6D, ' ', 11);
  p[0x81] = 0x0D;  // an empty command tail
}

// Called last by both loaders, since it marks the program as loaded. DS and ES point at the PSP
// for COM and EXE alike, which is how a program finds its command tail and environment.
void DosEmulator::start(std::uint16_t cs, std::uint16_t ip, std::uint16_t ss, std::uint16_t sp) {
  const std::uint16_t psp = options_.psp;
  set_reg(UC_X86_REG_SS, ss);
  set_reg(UC_X86_REG_SP, sp);
  set_reg(UC_X86_REG_DS, psp);
  set_reg(UC_X86_REG_ES, psp);
  set_reg(UC_X86_REG_CS, cs);
  set_reg(UC_X86_REG_IP, ip);
  for (int r : {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_SI, UC_X86_REG_DI, UC_X86_REG_BP})
    set_reg(r, 0);
  set_reg(UC_X86_REG_DX, psp);
  // Interrupts enabled, plus bit 1, which is always set on x86.
  std::uint64_t flags = 0x0202;
  uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags);
  loaded_ = true;
}

// ---------------------------------------------------------------- running

Stop DosEmulator::run(std::uint64_t max_instructions) {
  // The end is final: once the program has exited, further calls report it again without executing
  // anything.
  if (ended_) return Stop::ended;
  if (!loaded_) {
    fault_ = "no program loaded";
    return Stop::fault;
  }
  run_count_ = 0;
  limit_ = max_instructions;
  stopped_ = false;
  idle_polls_ = 0;
  std::uint64_t begin = linear(reg(UC_X86_REG_CS), reg(UC_X86_REG_IP));
  // The end address lies far outside the mapped memory, so execution finishes only through stop,
  // an engine error or the CPU halting by itself. The last case returns without an error but with
  // stopped_ still false, and is reported as a fault.
  uc_err err = uc_emu_start(uc_, begin, 0xFFFFFFFFu, 0, 0);
  total_count_ += run_count_;
  if (err != UC_ERR_OK) {
    fault_ = std::string(uc_strerror(err)) + " at " + hex(reg(UC_X86_REG_CS), 4) + ":" + hex(reg(UC_X86_REG_IP), 4);
    stop_ = Stop::fault;
  } else if (!stopped_) {
    fault_ = "the CPU stopped at " + hex(reg(UC_X86_REG_CS), 4) + ":" + hex(reg(UC_X86_REG_IP), 4);
    stop_ = Stop::fault;
  }
  return stop_;
}

// The reason and the flag are stored before the engine is told to stop; run returns stop_ when
// uc_emu_start comes back.
void DosEmulator::stop(Stop why) {
  stop_ = why;
  stopped_ = true;
  uc_emu_stop(uc_);
}

void DosEmulator::on_code(uc_struct*, std::uint64_t, std::uint32_t, void* self) {
  auto* d = static_cast<DosEmulator*>(self);
  // Testing stopped_ keeps the limit from replacing a reason that is already set. A limit of 0
  // stops at the first instruction, just as 1 does.
  if (++d->run_count_ >= d->limit_ && !d->stopped_) d->stop(Stop::instruction_limit);
}

void DosEmulator::on_intr(uc_struct*, std::uint32_t n, void* self) {
  auto* d = static_cast<DosEmulator*>(self);
  // An interrupt that still arrives after a stop request must not be served, as it could change
  // registers or overwrite the stop reason.
  if (d->stopped_) return;
  d->interrupt(static_cast<std::uint8_t>(n));
}

void DosEmulator::end_program(int code) {
  ended_ = true;
  exit_code_ = code & 0xFF;
  stop(Stop::ended);
}

void DosEmulator::wait_for_key() {
  // When the hook runs, IP is already past the two-byte INT instruction. Stepping back over it
  // makes the next run issue the same request again, so the caller can queue keys and continue.
  // The services must therefore leave registers alone before calling this.
  set_reg(UC_X86_REG_IP, static_cast<std::uint16_t>(reg(UC_X86_REG_IP) - 2));
  stop(Stop::waiting_for_key);
}

// Decides who answers an interrupt. A vector changed by the program wins, then a function in
// services_, and then the built-in cases. A service that returns false passes the request on to
// those cases.
void DosEmulator::interrupt(std::uint8_t n) {
  std::uint16_t cs = reg(UC_X86_REG_CS), ip = reg(UC_X86_REG_IP);
  // True when the INT inside a BIOS entry was executed, meaning the program's handler chained to
  // the old vector. For INT 21h that is F000:010A. Without this test the request would go back to
  // the program's handler and loop for ever.
  bool from_bios = cs == kBiosSeg && ip == n * 8 + 2;
  std::uint16_t vec_off = peekw(0, static_cast<std::uint16_t>(n * 4));
  std::uint16_t vec_seg = peekw(0, static_cast<std::uint16_t>(n * 4 + 2));
  if (!from_bios && (vec_seg != kBiosSeg || vec_off != n * 8)) {
    take_real_interrupt(n);
    return;
  }
  if (auto s = services_.find(n); s != services_.end() && s->second(*this)) return;
  switch (n) {
    case 0x10:
      bios_video();
      break;
    case 0x16:
      bios_keyboard();
      break;
    case 0x20:
      end_program(0);
      break;
    case 0x21:
      dos(n);
      break;
    case 0x11:  // equipment: 80-column colour or monochrome screen
      set_reg(UC_X86_REG_AX, mode_ == 7 ? 0x0030 : 0x0020);
      break;
    case 0x12:
      set_reg(UC_X86_REG_AX, static_cast<std::uint16_t>(options_.memory_top / 64));
      break;
    case 0x00:
    case 0x01:
    case 0x03:
    case 0x04:
    case 0x06:
      // With no handler of the program's own, a CPU exception ends the run.
      fault_ = "CPU exception " + std::to_string(n) + " at " + hex(cs, 4) + ":" + hex(ip, 4);
      stop(Stop::fault);
      break;
    default:
      unknown(n);
  }
}

// Does by hand what the CPU does for a real-mode interrupt, so the handler can finish with an
// ordinary IRET. Flags are pushed first and IP last, and the pushed copy is taken before IF and TF
// are cleared, so that IRET brings them back.
void DosEmulator::take_real_interrupt(std::uint8_t n) {
  std::uint64_t flags = 0;
  uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags);
  std::uint16_t sp = reg(UC_X86_REG_SP), ss = reg(UC_X86_REG_SS);
  std::uint16_t frame[3] = {reg(UC_X86_REG_IP), reg(UC_X86_REG_CS), static_cast<std::uint16_t>(flags)};
  for (std::uint16_t w : {frame[2], frame[1], frame[0]}) {
    sp = static_cast<std::uint16_t>(sp - 2);
    pokew(ss, sp, w);
  }
  set_reg(UC_X86_REG_SP, sp);
  flags &= ~std::uint64_t{0x0300};  // IF and TF off, as the CPU does
  uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags);
  set_reg(UC_X86_REG_CS, peekw(0, static_cast<std::uint16_t>(n * 4 + 2)));
  set_reg(UC_X86_REG_IP, peekw(0, static_cast<std::uint16_t>(n * 4)));
}

// Records the call, for example "INT 21h AX=4400h", and answers as a failure with carry set and AX
// = 1. The run goes on, so a test has to look at unhandled_ to notice.
void DosEmulator::unknown(std::uint8_t n) {
  unhandled_.push_back("INT " + hex(n, 2) + "h AX=" + hex(reg_ax(), 4) + "h");
  set_reg(UC_X86_REG_AX, 1);
  set_carry(true);
}

// ---------------------------------------------------------------- BIOS

void DosEmulator::set_mode(std::uint8_t mode, bool clear) {
  mode_ = mode;
  modes_set_.push_back(mode);
  page_ = 0;
  for (auto& c : cursor_) c = {};
  cursor_shape_ = mode == 7 ? 0x0B0C : 0x0607;
  if (clear) {
    if (is_text_mode(mode)) {
      std::uint8_t* v = mem_ + linear(video_segment(), 0);
      // Monochrome text memory is 4 KB and colour text memory 16 KB, so all pages are blanked and
      // not just the visible one.
      for (int i = 0; i < (mode == 7 ? 0x1000 : 0x4000); i += 2) {
        v[i] = ' ';
        v[i + 1] = 0x07;
      }
    } else {
      std::memset(mem_ + linear(0xA000, 0), 0, 0x20000);
    }
  }
  std::uint8_t* bda = mem_ + linear(kBiosData, 0);
  bda[0x10] = static_cast<std::uint8_t>((bda[0x10] & ~0x30) | (mode == 7 ? 0x30 : 0x20));
  bda[0x49] = mode;
  bda[0x4A] = static_cast<std::uint8_t>(columns());
  bda[0x4C] = 0x00;
  // High byte of the page size: 0800h for 40 columns and 1000h otherwise. It has to agree with
  // page_offset.
  bda[0x4D] = mode <= 1 ? 0x08 : 0x10;
  bda[0x62] = 0;
  bda[0x63] = mode == 7 ? 0xB4 : 0xD4;
  bda[0x64] = 0x03;
  if (is_text_mode(mode)) bda[0x84] = kRows - 1;
}

std::uint16_t DosEmulator::page_offset() const {
  if (mode_ == 7) return 0;
  return static_cast<std::uint16_t>(page_ * (mode_ <= 1 ? 0x800 : 0x1000));
}

// Points at a two-byte cell, character first and attribute second, on the active page. In 80
// columns row 1, column 2 is 164 bytes into the page. Row and column are not checked here.
std::uint8_t* DosEmulator::vram(int row, int col) {
  return mem_ + linear(video_segment(), page_offset()) + (row * columns() + col) * 2;
}

int DosEmulator::rows() const {
  // The byte lives in guest memory, so a program that switches to 50 lines and stores 49 there is
  // followed. Zero means the default of 25, and the cap of 60 limits what a stray value can do.
  std::uint8_t less_one = mem_[linear(kBiosData, 0x84)];
  return less_one == 0 ? kRows : std::min(less_one + 1, 60);
}

std::uint8_t DosEmulator::char_at(int row, int col) const {
  return mem_[linear(video_segment(), page_offset()) + (row * columns() + col) * 2];
}

std::uint8_t DosEmulator::attr_at(int row, int col) const {
  return mem_[linear(video_segment(), page_offset()) + (row * columns() + col) * 2 + 1];
}

std::string DosEmulator::row_text(int row) const {
  std::string s;
  for (int c = 0; c < columns(); ++c) s += static_cast<char>(char_at(row, c));
  return s;
}

void DosEmulator::scroll(int lines, std::uint8_t attr, int top, int left, int bottom, int right, bool up) {
  // Only the far edges are clamped; a window that begins off the screen is then caught by the
  // empty test below.
  bottom = std::min(bottom, rows() - 1);
  right = std::min(right, columns() - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  // Zero lines means blank the whole window, as does a count larger than its height.
  if (lines == 0 || lines > height) lines = height;
  for (int i = 0; i < height; ++i) {
    // Rows move in place, so the loop starts at the edge the text moves towards and reads each
    // source row before overwriting it. Scrolling rows 0 to 24 up by one, row 0 takes row 1 and
    // row 24, having no source inside the window, is blanked.
    int r = up ? top + i : bottom - i;
    int from = up ? r + lines : r - lines;
    for (int c = left; c <= right; ++c) {
      std::uint8_t* cell = vram(r, c);
      if (from >= top && from <= bottom) {
        std::uint8_t* src = vram(from, c);
        cell[0] = src[0];
        cell[1] = src[1];
      } else {
        cell[0] = ' ';
        cell[1] = attr;
      }
    }
  }
}

// Writes only the character byte, so the cell keeps its colour. Line feed and a wrap at the right
// edge can leave the cursor one row too low, and the scroll at the end corrects that; the other
// control codes return early. In graphics modes nothing happens, not even a beep count.
void DosEmulator::teletype(std::uint8_t ch) {
  if (!is_text_mode(mode_)) return;
  Cursor& c = cursor_[page_];
  switch (ch) {
    case 7:
      ++beeps_;
      return;
    case 8:
      if (c.col > 0) --c.col;
      return;
    case 10:
      ++c.row;
      break;
    case 13:
      c.col = 0;
      return;
    default:
      *vram(c.row, c.col) = ch;
      if (++c.col >= columns()) {
        c.col = 0;
        ++c.row;
      }
  }
  if (c.row >= rows()) {
    scroll(1, attr_at(rows() - 1, 0), 0, 0, rows() - 1, columns() - 1, true);
    c.row = rows() - 1;
  }
}

void DosEmulator::bios_video() {
  std::uint16_t ax = reg_ax(), bx = reg(UC_X86_REG_BX), cx = reg(UC_X86_REG_CX), dx = reg(UC_X86_REG_DX);
  std::uint8_t al = static_cast<std::uint8_t>(ax), bh = static_cast<std::uint8_t>(bx >> 8);
  int page = (mode_ == 7) ? 0 : (bh & 7);
  switch (ax >> 8) {
    case 0x00:
      set_mode(al & 0x7F, !(al & 0x80));
      break;
    case 0x01:
      cursor_shape_ = cx;
      break;
    case 0x02:
      cursor_[page] = {dx >> 8, dx & 0xFF};
      mem_[linear(kBiosData, static_cast<std::uint16_t>(0x50 + page * 2))] = static_cast<std::uint8_t>(dx);
      mem_[linear(kBiosData, static_cast<std::uint16_t>(0x51 + page * 2))] = static_cast<std::uint8_t>(dx >> 8);
      break;
    case 0x03:
      set_reg(UC_X86_REG_DX, static_cast<std::uint16_t>((cursor_[page].row << 8) | cursor_[page].col));
      set_reg(UC_X86_REG_CX, cursor_shape_);
      break;
    case 0x05:
      if (mode_ != 7) page_ = al & 7;
      mem_[linear(kBiosData, 0x62)] = static_cast<std::uint8_t>(page_);
      break;
    case 0x06:
    case 0x07:
      scroll(al, static_cast<std::uint8_t>(bh), cx >> 8, cx & 0xFF, dx >> 8, dx & 0xFF, (ax >> 8) == 0x06);
      break;
    case 0x08: {
      const Cursor& c = cursor_[page_];
      set_reg(UC_X86_REG_AX, static_cast<std::uint16_t>((attr_at(c.row, c.col) << 8) | char_at(c.row, c.col)));
      break;
    }
    case 0x09:
    case 0x0A: {
      const Cursor& c = cursor_[page_];
      int at = c.row * columns() + c.col;
      // The run may continue over line ends but stops at the last cell of the screen, and the
      // cursor stays where it was. Function 0Ah leaves the attributes alone.
      for (int i = 0; i < cx && at + i < rows() * columns(); ++i) {
        std::uint8_t* cell = vram(0, 0) + (at + i) * 2;
        cell[0] = al;
        if ((ax >> 8) == 0x09) cell[1] = static_cast<std::uint8_t>(bx);
      }
      break;
    }
    case 0x0E:
      teletype(al);
      break;
    case 0x0F:
      set_reg(UC_X86_REG_AX, static_cast<std::uint16_t>((columns() << 8) | mode_));
      set_reg(UC_X86_REG_BX, static_cast<std::uint16_t>((page_ << 8) | (bx & 0xFF)));
      break;
    default:
      unknown(0x10);
  }
}

bool DosEmulator::take_key(KeyStroke& k) {
  if (keys_.empty()) return false;
  k = keys_.front();
  keys_.pop_front();
  // Getting a key proves the program is not stuck polling, so the idle count starts again.
  idle_polls_ = 0;
  return true;
}

// Characters are queued with scan code 0 and unchanged, so a newline arrives as code 10 and not as
// the 13 of the Enter key.
void DosEmulator::type(const std::string& text) {
  for (unsigned char c : text) keys_.push_back({c, 0});
}

void DosEmulator::bios_keyboard() {
  KeyStroke k{};
  switch (ah()) {
    case 0x00:
    case 0x10:
      if (take_key(k))
        set_reg(UC_X86_REG_AX, static_cast<std::uint16_t>((k.scan << 8) | k.ascii));
      else
        wait_for_key();
      break;
    case 0x01:
    case 0x11:
      // This call only looks: the key stays queued until function 00h or 10h takes it. The zero
      // flag tells the program whether AX holds a key.
      if (!keys_.empty()) {
        set_reg(UC_X86_REG_AX, static_cast<std::uint16_t>((keys_.front().scan << 8) | keys_.front().ascii));
        set_zero(false);
      } else if (++idle_polls_ > kIdlePolls) {
        // The 1001st empty poll in a row stops the run instead of answering. The count is shared
        // with the DOS polling functions, and run clears it.
        wait_for_key();
      } else {
        set_zero(true);
      }
      break;
    case 0x02:
    case 0x12:
      set_reg(UC_X86_REG_AX, 0);
      break;
    default:
      unknown(0x16);
  }
}

// ---------------------------------------------------------------- DOS

void DosEmulator::dos_out(std::uint8_t ch) {
  // Text is collected in output_ in graphics modes too, where teletype shows nothing. Output
  // through the BIOS video calls does not get here.
  output_ += static_cast<char>(ch);
  teletype(ch);
}

void DosEmulator::dos(std::uint8_t n) {
  std::uint16_t ax = reg_ax(), bx = reg(UC_X86_REG_BX), cx = reg(UC_X86_REG_CX), dx = reg(UC_X86_REG_DX);
  std::uint8_t al = static_cast<std::uint8_t>(ax);
  std::uint16_t ds = reg(UC_X86_REG_DS);
  // Uses AX as it was on entry, so AH comes back unchanged.
  auto set_al = [&](std::uint8_t v) { set_reg(UC_X86_REG_AX, static_cast<std::uint16_t>((ax & 0xFF00) | v)); };
  // A DOS key read gives an extended key as 0 and then its scan code.
  auto dos_key = [&](std::uint8_t& out) {
    // The second half of an extended key is delivered before any new key is taken. F1, with ASCII
    // 0 and scan code 3Bh, gives 0 on one call and 3Bh on the next, even if another function makes
    // the second call.
    if (pending_scan_ >= 0) {
      out = static_cast<std::uint8_t>(pending_scan_);
      pending_scan_ = -1;
      return true;
    }
    KeyStroke k{};
    if (!take_key(k)) return false;
    out = k.ascii;
    if (k.ascii == 0 || k.ascii == 0xE0) {
      out = 0;
      pending_scan_ = k.scan;
    }
    return true;
  };
  std::uint8_t c = 0;
  switch (ax >> 8) {
    case 0x00:
      end_program(0);
      break;
    case 0x4C:
    case 0x31:
      end_program(al);
      break;
    case 0x01:
    case 0x07:
    case 0x08:
      if (!dos_key(c)) {
        wait_for_key();
        break;
      }
      // Of these three functions only 01h echoes the character.
      if ((ax >> 8) == 0x01) dos_out(c);
      set_al(c);
      break;
    case 0x06:
      if ((dx & 0xFF) != 0xFF) {
        dos_out(static_cast<std::uint8_t>(dx));
      } else if (dos_key(c)) {
        set_al(c);
        set_zero(false);
      } else if (++idle_polls_ > kIdlePolls) {
        wait_for_key();
      } else {
        set_al(0);
        set_zero(true);
      }
      break;
    case 0x0B:
      // The order of the tests matters: the idle count goes up only when no key is queued and no
      // scan code is pending.
      if (keys_.empty() && pending_scan_ < 0 && ++idle_polls_ > kIdlePolls)
        wait_for_key();
      else
        set_al(keys_.empty() && pending_scan_ < 0 ? 0x00 : 0xFF);
      break;
    case 0x02:
      dos_out(static_cast<std::uint8_t>(dx));
      break;
    case 0x09:
      // The offset wraps within the segment, and the limit of 64 KB ends the output even if there
      // is no '$' anywhere.
      for (std::uint32_t i = 0; i < 0x10000; ++i) {
        std::uint8_t b = mem_[(linear(ds, 0) + ((dx + i) & 0xFFFF)) & 0xFFFFF];
        if (b == '$') break;
        dos_out(b);
      }
      break;
    case 0x40:
      if (bx == 1 || bx == 2) {
        for (std::uint32_t i = 0; i < cx; ++i) dos_out(mem_[(linear(ds, 0) + ((dx + i) & 0xFFFF)) & 0xFFFFF]);
        set_reg(UC_X86_REG_AX, cx);
        set_carry(false);
      } else {
        set_reg(UC_X86_REG_AX, 6);  // invalid handle
        set_carry(true);
      }
      break;
    case 0x19:
      set_al(2);  // C:
      break;
    case 0x25:
      // Vectors are stored in the guest's real table, so from the next interrupt on interrupt sees
      // the change and calls the program's handler.
      pokew(0, static_cast<std::uint16_t>(al * 4), dx);
      pokew(0, static_cast<std::uint16_t>(al * 4 + 2), ds);
      break;
    case 0x35:
      set_reg(UC_X86_REG_BX, peekw(0, static_cast<std::uint16_t>(al * 4)));
      set_reg(UC_X86_REG_ES, peekw(0, static_cast<std::uint16_t>(al * 4 + 2)));
      break;
    case 0x30:
      set_reg(UC_X86_REG_AX, static_cast<std::uint16_t>((options_.dos_minor << 8) | options_.dos_major));
      set_reg(UC_X86_REG_BX, 0);
      set_reg(UC_X86_REG_CX, 0);
      break;
    case 0x48: {
      // Blocks are handed out upwards from alloc_top_, leaving one paragraph before each, where
      // DOS keeps an arena header. With alloc_top_ at 1100h a request for 200h returns 1101h and
      // moves the top to 1301h. A program that owns all memory gets an error with BX = 0 until it
      // shrinks its block.
      std::uint32_t seg = std::uint32_t{alloc_top_} + 1;
      if (seg + bx <= options_.memory_top) {
        set_reg(UC_X86_REG_AX, static_cast<std::uint16_t>(seg));
        alloc_top_ = static_cast<std::uint16_t>(seg + bx);
        set_carry(false);
      } else {
        set_reg(UC_X86_REG_AX, 8);  // not enough memory
        set_reg(UC_X86_REG_BX, static_cast<std::uint16_t>(seg < options_.memory_top ? options_.memory_top - seg : 0));
        set_carry(true);
      }
      break;
    }
    case 0x49:
      set_carry(false);
      break;
    case 0x4A: {
      std::uint16_t es = reg(UC_X86_REG_ES);
      if (es != options_.psp) {
        set_carry(false);
      } else if (std::uint32_t{es} + bx <= options_.memory_top) {
        // The free area follows the end of the program's block only while the two tops are equal.
        // Once blocks have been handed out the top stays, so that they are not given out a second
        // time.
        if (alloc_top_ == block_end_) alloc_top_ = static_cast<std::uint16_t>(es + bx);
        block_end_ = static_cast<std::uint16_t>(es + bx);
        set_carry(false);
      } else {
        set_reg(UC_X86_REG_AX, 8);
        set_reg(UC_X86_REG_BX, static_cast<std::uint16_t>(options_.memory_top - es));
        set_carry(true);
      }
      break;
    }
    case 0x51:
    case 0x62:
      set_reg(UC_X86_REG_BX, options_.psp);
      break;
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x42:
      if (!dos_file(static_cast<std::uint8_t>(ax >> 8))) unknown(n);
      break;
    default:
      unknown(n);
  }
}

// ---------------------------------------------------------------- files

void DosEmulator::add_file(const std::string& name, std::vector<std::uint8_t> bytes) {
  // Names match by their whole text apart from letter case, so a name with a path and the same
  // name without one are different files. Adding a name again replaces its contents, while handles
  // already open keep the old bytes through their shared pointer.
  files_[upper(name)] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

void DosEmulator::remove_file(const std::string& name) { files_.erase(upper(name)); }

// Open for reading, close, read and seek on the files a test gave. Calls
// on the standard handles 0 to 4 are not files here and stay unhandled.
bool DosEmulator::dos_file(std::uint8_t function) {
  constexpr std::uint16_t kFileNotFound = 2, kAccessDenied = 5, kBadHandle = 6, kBadFunction = 1, kSeekError = 0x19;
  std::uint16_t ax = reg_ax(), bx = reg(UC_X86_REG_BX), cx = reg(UC_X86_REG_CX), dx = reg(UC_X86_REG_DX);
  std::uint16_t ds = reg(UC_X86_REG_DS);
  // Returns true because a failed call has still been answered. False from dos_file means it does
  // not serve the call, and dos then reports it as unknown.
  auto fail = [&](std::uint16_t code) {
    set_reg(UC_X86_REG_AX, code);
    set_carry(true);
    return true;
  };
  if (function == 0x3D) {
    std::string name;
    for (std::uint32_t i = 0; i < 128; ++i) {
      std::uint8_t b = mem_[(linear(ds, 0) + ((dx + i) & 0xFFFF)) & 0xFFFFF];
      if (b == 0) break;
      name += static_cast<char>(b);
    }
    auto f = files_.find(upper(name));
    if (f == files_.end()) return fail(kFileNotFound);
    if ((ax & 7) != 0) return fail(kAccessDenied);  // files here are read only
    // Handles 0 to 4 belong to the standard devices. The lowest free number is taken, so a closed
    // handle is used again.
    std::uint16_t h = 5;
    while (handles_.count(h)) ++h;
    if (h >= 20) return fail(4);  // too many open files
    handles_[h] = {f->second, 0};
    set_reg(UC_X86_REG_AX, h);
    set_carry(false);
    return true;
  }
  if (bx < 5) return false;
  auto h = handles_.find(bx);
  if (h == handles_.end()) return fail(kBadHandle);
  OpenFile& f = h->second;
  switch (function) {
    case 0x3E:
      handles_.erase(h);
      set_carry(false);
      return true;
    case 0x3F: {
      // A way to make reads fail after a set number: at 0 each read is refused, a positive count
      // goes down by one per read, and a negative one never runs out.
      if (reads_left_ == 0) return fail(kAccessDenied);
      if (reads_left_ > 0) --reads_left_;
      std::size_t size = f.bytes->size();
      // At or beyond the end of the file the read succeeds with 0 bytes, which is how DOS signals
      // the end. The position can lie beyond it, because seeking there is allowed.
      std::size_t n = f.pos < size ? std::min<std::size_t>(cx, size - f.pos) : 0;
      if (n > 0) write(linear(ds, dx), std::span<const std::uint8_t>(f.bytes->data() + f.pos, n));
      f.pos += static_cast<std::uint32_t>(n);
      ++file_reads_;
      set_reg(UC_X86_REG_AX, static_cast<std::uint16_t>(n));
      set_carry(false);
      return true;
    }
    case 0x42: {
      std::int64_t base = (ax & 0xFF) == 0 ? 0 : (ax & 0xFF) == 1 ? f.pos : (ax & 0xFF) == 2 ? f.bytes->size() : -1;
      if (base < 0) return fail(kBadFunction);
      // CX:DX is a signed distance. FFFF:FFF0 is -16, so from the end of a 100-byte file the new
      // position is 84. The sum is made in 64 bits so that results below zero or above 32 bits can
      // be detected.
      std::int64_t to = base + static_cast<std::int32_t>((std::uint32_t{cx} << 16) | dx);
      if (to < 0 || to > 0xFFFFFFFFll) return fail(kSeekError);
      f.pos = static_cast<std::uint32_t>(to);
      set_reg(UC_X86_REG_AX, static_cast<std::uint16_t>(to));
      set_reg(UC_X86_REG_DX, static_cast<std::uint16_t>(to >> 16));
      set_carry(false);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- access

std::vector<std::uint8_t> DosEmulator::read(std::uint32_t at, std::size_t n) const {
  if (at >= kMemorySize) return {};
  n = std::min<std::size_t>(n, kMemorySize - at);
  return std::vector<std::uint8_t>(mem_ + at, mem_ + at + n);
}

// Passes the bytes through Unicorn instead of storing into mem_ directly. Whatever would fall
// beyond the end of memory is dropped without an error.
void DosEmulator::write(std::uint32_t at, std::span<const std::uint8_t> bytes) {
  if (at >= kMemorySize) return;
  std::size_t n = std::min<std::size_t>(bytes.size(), kMemorySize - at);
  uc_mem_write(uc_, at, bytes.data(), n);
}

void DosEmulator::fill(std::uint32_t at, std::size_t n, std::uint8_t byte) {
  std::vector<std::uint8_t> b(n, byte);
  write(at, b);
}

std::uint8_t DosEmulator::peek(std::uint16_t seg, std::uint16_t off) const { return mem_[linear(seg, off)]; }

std::uint16_t DosEmulator::peekw(std::uint16_t seg, std::uint16_t off) const {
  std::uint32_t at = linear(seg, off);
  return static_cast<std::uint16_t>(mem_[at] | (mem_[at + 1] << 8));
}

void DosEmulator::poke(std::uint16_t seg, std::uint16_t off, std::uint8_t v) {
  std::uint8_t b[] = {v};
  write(linear(seg, off), b);
}

void DosEmulator::pokew(std::uint16_t seg, std::uint16_t off, std::uint16_t v) {
  std::uint8_t b[] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  write(linear(seg, off), b);
}

std::uint16_t DosEmulator::reg(int id) const {
  // Cleared first because Unicorn fills in only as many bytes as the register is wide.
  std::uint64_t v = 0;
  uc_reg_read(uc_, id, &v);
  return static_cast<std::uint16_t>(v);
}

void DosEmulator::set_reg(int id, std::uint16_t v) {
  std::uint64_t w = v;
  uc_reg_write(uc_, id, &w);
}

std::uint16_t DosEmulator::reg_ax() const { return reg(UC_X86_REG_AX); }

// Changes bit 0 of the live flags and keeps the rest. DOS calls report failure this way, with the
// error code in AX.
void DosEmulator::set_carry(bool on) {
  std::uint64_t f = 0;
  uc_reg_read(uc_, UC_X86_REG_EFLAGS, &f);
  f = on ? (f | 0x0001) : (f & ~std::uint64_t{0x0001});
  uc_reg_write(uc_, UC_X86_REG_EFLAGS, &f);
}

// Bit 6, by which the key polling calls say that no key is ready.
void DosEmulator::set_zero(bool on) {
  std::uint64_t f = 0;
  uc_reg_read(uc_, UC_X86_REG_EFLAGS, &f);
  f = on ? (f | 0x0040) : (f & ~std::uint64_t{0x0040});
  uc_reg_write(uc_, UC_X86_REG_EFLAGS, &f);
}

}  // namespace kal::test

// Unicorn loses the code bitmap of a page that a program both runs code
// from and writes to often (unicorn-engine/unicorn issue 2149), as a
// decompressor or a program with its variables beside its code does: the
// loss is the engine's, so LeakSanitizer passes over it.
extern "C" const char* __lsan_default_suppressions() { return "leak:tb_invalidate_phys_page_fast\n"; }
