#pragma once
// A small real-mode PC for running DOS programs in tests: an 8086 in the
// Unicorn engine with just enough BIOS and DOS around it.
//
//   DosEmulator pc;                       // 640 KB, colour screen (mode 3)
//   ASSERT_TRUE(pc.load(file_bytes));     // as DOS's EXEC: MZ by signature, else COM
//   EXPECT_EQ(pc.run(), Stop::waiting_for_key);
//   EXPECT_EQ(pc.row_text(0).substr(0, 5), "Hallo");
//   pc.press(key::down);
//   pc.run();                             // runs until the next key is wanted
//   pc.press(key::escape);
//   EXPECT_EQ(pc.run(), Stop::ended);
//   EXPECT_EQ(pc.exit_code(), 0);
//
// Loading follows DOS: a COM image goes to PSP:0100h with CS=DS=ES=SS=PSP,
// SP=FFFEh and a zero word on the stack, and the program owns all memory up
// to the top (PSP:0002); what DOS does with a COM file too long for its
// segment is the ComLimit. An MZ image, whatever the file's name, is loaded
// at PSP+10h with its relocations, CS:IP and SS:SP from the header,
// DS=ES=PSP, and a memory block sized by the header's minimum and maximum
// allocation; only the image the header declares is read, what follows it
// in the file stays on the disk.
//
// Services (each INT instruction goes to the built-in service unless the
// program has pointed the vector elsewhere, in which case the CPU takes the
// interrupt as a real one would):
//   INT 10h  00h set mode, 01h cursor shape, 02h/03h cursor, 05h page,
//            06h/07h scroll, 08h read cell, 09h write cells, 0Eh teletype,
//            0Fh get mode
//   INT 16h  00h/10h read key, 01h/11h key ready, 02h/12h shift state
//   INT 20h, INT 21h 00h/4Ch/31h  end of the program
//   INT 21h  01h/06h/07h/08h/0Bh keyboard, 02h/09h/40h output (to the screen
//            and to output()), 19h drive, 25h/35h vectors, 30h version,
//            48h/49h/4Ah memory, 51h/62h PSP, 3Dh/3Eh/3Fh/42h files (open
//            for reading, close, read, seek; see Files below)
// Anything else is listed in unhandled() and returns with CF set, AX=1.
// on_interrupt() adds or replaces a service without touching this file.
//
// Files: a few files by their full DOS name, letter case aside. load()
// puts the program's own file under DosOptions::program_path, which DOS 3
// and later also name behind the environment; a DOS before 3 leaves the
// name out, as it did. A test may remove a file after loading (the
// program renamed or gone), add others, and make reads fail.
//
// Screen rows: as many as the BIOS data area says (0040:0084h, rows less
// one), so a test sets a 43- or 50-row screen by poking that byte; setting
// a mode gives 25 rows again.
//
// Keys: press() queues keystrokes. A program that wants a key while the
// queue is empty (INT 16h 00h, the DOS reads, or a long run of "key
// ready?" polls) stops the run with Stop::waiting_for_key; the next run()
// repeats that call, so a test presses keys and checks the screen between.
//
// Instructions are counted per run (an instruction with a REP prefix counts
// once per repetition, plus once), and a run stops at its instruction
// limit, so a program that hangs ends the test instead of blocking it.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct uc_struct;

namespace kal::test {

struct KeyStroke {
  std::uint8_t ascii;
  std::uint8_t scan;
};

namespace key {
inline constexpr KeyStroke up{0, 0x48};
inline constexpr KeyStroke down{0, 0x50};
inline constexpr KeyStroke left{0, 0x4B};
inline constexpr KeyStroke right{0, 0x4D};
inline constexpr KeyStroke page_up{0, 0x49};
inline constexpr KeyStroke page_down{0, 0x51};
inline constexpr KeyStroke home{0, 0x47};
inline constexpr KeyStroke end{0, 0x4F};
inline constexpr KeyStroke escape{27, 0x01};
inline constexpr KeyStroke enter{13, 0x1C};
inline constexpr KeyStroke space{' ', 0x39};
inline constexpr KeyStroke f1{0, 0x3B};
}  // namespace key

// Why a run came back.
enum class Stop {
  ended,              // the program ended; exit_code() holds its code
  waiting_for_key,    // it wants a key and the queue is empty
  instruction_limit,  // it ran the whole limit: hangs or loops
  fault,              // the CPU stopped: bad memory, bad opcode, HLT ...; see fault()
};

// How DOS treats a COM file that does not fit its 64 KB segment.
enum class ComLimit {
  segment,    // reads what fits the segment, without a word (DOSBox, FreeDOS)
  refuse,     // MS-DOS 3 to 6: reads FF00h bytes and refuses the file when
              // that read comes back full ("program too big to fit in memory")
  full_read,  // MS-DOS 2: the same with a read of 0FFFFh bytes
  whole,      // reads all of it into the memory beyond (DR DOS)
};

struct DosOptions {
  std::uint16_t psp = 0x1000;         // where the program segment prefix goes
  std::uint16_t memory_top = 0xA000;  // first paragraph past conventional memory
  std::uint8_t video_mode = 3;        // 3 colour, 7 monochrome, or any other
  ComLimit com_limit = ComLimit::segment;
  // Free memory is filled with this byte before loading, as stale data
  // would lie in it on a real machine (a negative value leaves zeros).
  int junk = -1;
  std::uint8_t dos_major = 5, dos_minor = 0;
  std::string program_path = "C:\\PAGER.COM";  // empty: no file of its own
};

// The loaders a pager file meets, besides the default one (which reads
// what fits the segment and leaves zeros in the memory past the program).
// Neither of them clears that memory: it holds stale bytes, here ESCs, the
// byte a pager stub would most readily take for the end of its text.
inline constexpr int kStaleByte = 0x1B;
// MS-DOS 3 to 6.
inline DosOptions ms_dos_loader(std::uint8_t major = 6) {
  DosOptions o;
  o.com_limit = ComLimit::refuse;
  o.dos_major = major;
  o.dos_minor = major == 6 ? 22 : 0;
  o.junk = kStaleByte;
  return o;
}
// MS-DOS 2: version 2, which names no program behind the environment.
inline DosOptions dos2_loader() {
  DosOptions o;
  o.com_limit = ComLimit::full_read;
  o.dos_major = 2;
  o.dos_minor = 0;
  o.junk = kStaleByte;
  return o;
}

class DosEmulator {
 public:
  explicit DosEmulator(DosOptions options = {});
  ~DosEmulator();
  DosEmulator(const DosEmulator&) = delete;
  DosEmulator& operator=(const DosEmulator&) = delete;

  // Loads a program the way DOS's EXEC does; false when DOS would refuse
  // it (too big, too little memory, a broken header); load_error() says why.
  bool load(std::span<const std::uint8_t> file);
  const std::string& load_error() const { return load_error_; }

  void press(KeyStroke k) { keys_.push_back(k); }
  void press(std::initializer_list<KeyStroke> ks) { keys_.insert(keys_.end(), ks); }
  void type(const std::string& text);  // ordinary keys, no scan codes
  std::size_t keys_left() const { return keys_.size(); }

  // Runs from where the last run stopped.
  Stop run(std::uint64_t max_instructions = 100'000'000);
  std::uint64_t instructions() const { return run_count_; }  // of the last run
  std::uint64_t total_instructions() const { return total_count_; }
  bool ended() const { return ended_; }
  int exit_code() const { return exit_code_; }
  const std::string& fault() const { return fault_; }

  // The screen: the active page of the current text mode.
  std::uint8_t video_mode() const { return mode_; }
  std::uint16_t video_segment() const { return mode_ == 7 ? 0xB000 : 0xB800; }
  int columns() const { return (mode_ <= 1) ? 40 : 80; }
  int rows() const;
  std::uint8_t char_at(int row, int col) const;
  std::uint8_t attr_at(int row, int col) const;
  std::string row_text(int row) const;  // CP437 bytes, every column
  int cursor_row() const { return cursor_[page_].row; }
  int cursor_col() const { return cursor_[page_].col; }
  std::uint16_t cursor_shape() const { return cursor_shape_; }

  // Memory, by linear address or segment:offset.
  std::vector<std::uint8_t> read(std::uint32_t linear, std::size_t n) const;
  void write(std::uint32_t linear, std::span<const std::uint8_t> bytes);
  void fill(std::uint32_t linear, std::size_t n, std::uint8_t byte);
  std::uint8_t peek(std::uint16_t seg, std::uint16_t off) const;
  std::uint16_t peekw(std::uint16_t seg, std::uint16_t off) const;
  void poke(std::uint16_t seg, std::uint16_t off, std::uint8_t v);
  void pokew(std::uint16_t seg, std::uint16_t off, std::uint16_t v);
  static std::uint32_t linear(std::uint16_t seg, std::uint16_t off) {
    return (std::uint32_t{seg} << 4) + off;
  }
  std::uint16_t psp() const { return options_.psp; }

  // Registers by their Unicorn id (UC_X86_REG_AX ...), 16 bits.
  std::uint16_t reg(int id) const;
  void set_reg(int id, std::uint16_t v);
  std::uint8_t ah() const { return static_cast<std::uint8_t>(reg_ax() >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(reg_ax()); }
  void set_carry(bool on);
  void set_zero(bool on);

  // A service of one's own for interrupt n: it runs before the built-in one
  // and returns true when it has handled the call (false passes it on).
  // Inside, the registers are the program's; end_program() and
  // wait_for_key() stop the run.
  using Service = std::function<bool(DosEmulator&)>;
  void on_interrupt(std::uint8_t n, Service s) { services_[n] = std::move(s); }
  void end_program(int code);
  void wait_for_key();  // repeats the current INT call in the next run

  // Text the program wrote through DOS (INT 21h 02h, 09h, 40h to handles
  // 1 and 2); also shown on the screen.
  const std::string& output() const { return output_; }
  // Calls no service knew, as "INT 21h AX=4400h".
  const std::vector<std::string>& unhandled() const { return unhandled_; }
  // Video modes the program set, in order.
  const std::vector<std::uint8_t>& modes_set() const { return modes_set_; }
  // BEL characters written through the BIOS teletype or DOS.
  int beeps() const { return beeps_; }

  // Files (names as DOS spells them, "C:\\PAGER.COM").
  void add_file(const std::string& name, std::vector<std::uint8_t> bytes);
  void remove_file(const std::string& name);  // handles open on it read on
  // After n more successful reads every read fails (DOS error 5); -1 never.
  void fail_reads_after(int n) { reads_left_ = n; }
  int file_reads() const { return file_reads_; }     // successful reads so far
  int open_files() const { return static_cast<int>(handles_.size()); }

  uc_struct* engine() { return uc_; }

 private:
  struct Cursor {
    int row = 0, col = 0;
  };
  static void on_code(uc_struct*, std::uint64_t, std::uint32_t, void*);
  static void on_intr(uc_struct*, std::uint32_t, void*);
  void interrupt(std::uint8_t n);
  void take_real_interrupt(std::uint8_t n);
  void bios_video();
  void bios_keyboard();
  void dos(std::uint8_t n);
  void set_mode(std::uint8_t mode, bool clear);
  void scroll(int lines, std::uint8_t attr, int top, int left, int bottom, int right, bool up);
  void teletype(std::uint8_t ch);
  void dos_out(std::uint8_t ch);
  bool take_key(KeyStroke& k);
  void unknown(std::uint8_t n);
  void stop(Stop why);
  std::uint16_t reg_ax() const;
  std::uint16_t page_offset() const;
  std::uint8_t* vram(int row, int col);
  void build_psp(std::uint16_t memory_end);
  void start(std::uint16_t cs, std::uint16_t ip, std::uint16_t ss, std::uint16_t sp);
  bool load_com(std::span<const std::uint8_t> file);
  bool load_exe(std::span<const std::uint8_t> file);
  bool dos_file(std::uint8_t function);

  struct OpenFile {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::uint32_t pos = 0;
  };

  DosOptions options_;
  uc_struct* uc_ = nullptr;
  std::deque<KeyStroke> keys_;
  std::map<std::uint8_t, Service> services_;
  std::string load_error_, fault_, output_;
  std::vector<std::string> unhandled_;
  std::vector<std::uint8_t> modes_set_;
  std::uint8_t mode_ = 3;
  int page_ = 0;
  Cursor cursor_[8];
  std::uint16_t cursor_shape_ = 0x0607;
  std::uint16_t block_end_ = 0;  // end of the program's memory block
  std::uint16_t alloc_top_ = 0;  // bump allocator for INT 21h 48h
  int pending_scan_ = -1;        // the second byte of an extended key read through DOS
  std::uint64_t run_count_ = 0, total_count_ = 0, limit_ = 0;
  int idle_polls_ = 0;
  bool loaded_ = false, ended_ = false, stopped_ = false;
  int exit_code_ = -1;
  int beeps_ = 0;
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> files_;
  std::map<std::uint16_t, OpenFile> handles_;
  int reads_left_ = -1, file_reads_ = 0;
  Stop stop_ = Stop::fault;
  std::uint8_t* mem_ = nullptr;  // the machine's memory, shared with Unicorn
};

}  // namespace kal::test
