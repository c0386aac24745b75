#pragma once

// Shows the busy pointer for the length of a scope; nested scopes stack, and
// the pointer returns on every way out.
class BusyPointer {
  public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    // Normal pointer before the end of the scope (before a message is shown).
    void release();

  private:
    bool active_;
};

// The busy pointer for as long as a database statement waits for another
// program's lock; installed once by the program.
void ShowBusyPointerWhileDatabaseWaits();
