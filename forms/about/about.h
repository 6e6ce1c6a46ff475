// The about box: a borderless, always-on-top credits window that closes itself.
#pragma once

#include "runtime/binding.h"
#include "runtime/runtime.h"

namespace velvetden {

const runtime::FormLayout& AboutLayout();

class About : public runtime::Form {
 public:
  explicit About(runtime::Runtime& runtime);
  static About& Default(runtime::Runtime& runtime);

 protected:
  void Bind() override;
  void Form_Load() override;

 private:
  static const runtime::Wiring<About>& WiringTable();
  void Image1_Click();
  void Timer1_Timer();

  runtime::Timer* Timer1 = nullptr;
  runtime::Label *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  runtime::Image* Image1 = nullptr;
};

}  // namespace velvetden
