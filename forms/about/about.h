// The about box: a borderless, always-on-top credits window that closes itself.
#pragma once

#include "forms/runtime.h"

namespace velvetden {

const forms::FormLayout& AboutLayout();

class About : public forms::Form {
 public:
  explicit About(forms::Runtime& runtime);
  static About& Default(forms::Runtime& runtime);

  forms::Timer* Timer1 = nullptr;
  forms::Label *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  forms::Image* Image1 = nullptr;

 protected:
  void Bind() override;
  void Form_Load() override;

 private:
  void Image1_Click();
  void Timer1_Timer();
};

}  // namespace velvetden
