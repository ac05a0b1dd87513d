#pragma once
// The machine the program runs on: console, devices, DOS, heap and the
// program-end state, and the records the program keeps for it. The host
// builds one in main(); tests build one from fakes. Code above the platform
// reaches it through pc().
#include "platform/console.h"
#include "platform/devices.h"
#include "platform/dos/dos.h"
#include "platform/heap.h"
#include "platform/machine_records.h"
#include "platform/program_end.h"

namespace kal {

struct Pc {
  Pc(Keyboard& k, MouseDriver& m, Clock& c, Speaker& s, Display& d, Dos& dos_services,
     int start_mode = 3, std::uint32_t heap_size = Heap::kDefaultSize)
      : con(start_mode), kbd(k), mouse(m), clock(c), speaker(s), display(d),
        dos(dos_services), heap(heap_size) {
    con.attach(&display, &speaker, dos.io_cell());
  }
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Console con;
  Keyboard& kbd;
  MouseDriver& mouse;
  Clock& clock;
  Speaker& speaker;
  Display& display;
  Dos& dos;
  Heap heap;
  ExitState exit;

  // What the program above the platform keeps for this machine (the window
  // stack, the mouse, the last key, the settings, the run's names, ...):
  // every record by name in machine_records.h.
  MachineRecords records;
};

Pc& pc();
// Makes p the machine that pc() returns; returns the previous one.
Pc* install_pc(Pc* p);

}  // namespace kal
