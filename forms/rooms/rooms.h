// The room picker: a small always-on-top window that sends the main window to a chat room.
#pragma once

#include "forms/runtime.h"

namespace velvetden {

const forms::FormLayout& RoomsLayout();

class Rooms : public forms::Form {
 public:
  explicit Rooms(forms::Runtime& runtime);
  // The one picker of the program.
  static Rooms& Default(forms::Runtime& runtime);

  void DisableX(forms::Form& form);

  forms::ComboBox* ComboBox1 = nullptr;
  forms::Label* Label1 = nullptr;

 protected:
  void Bind() override;
  void Form_Load() override;

 private:
  void ComboBox1_Click();
};

// Shows the room picker, loading it on first use.
void ShowRoomPicker(forms::Runtime& runtime);

}  // namespace velvetden
