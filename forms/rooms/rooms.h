// The room picker: a small always-on-top window that sends the main window to a chat room.
#pragma once

#include "runtime/binding.h"
#include "runtime/runtime.h"

namespace velvetden {

const runtime::FormLayout& RoomsLayout();

class Rooms : public runtime::Form {
 public:
  explicit Rooms(runtime::Runtime& runtime);
  // The one picker of the program.
  static Rooms& Default(runtime::Runtime& runtime);

  void DisableX(runtime::Form& form);

 protected:
  void Bind() override;
  void Form_Load() override;

 private:
  static const runtime::Wiring<Rooms>& WiringTable();
  void ComboBox1_Click();

  runtime::ComboBox* ComboBox1 = nullptr;
  runtime::Label* Label1 = nullptr;
};

// Shows the room picker, loading it on first use.
void ShowRoomPicker(runtime::Runtime& runtime);

}  // namespace velvetden
