// The project description: the chat window is the startup form.
#include "forms/project.h"

#include "browser/browser.h"
#include "forms/config.h"

namespace velvetden {

runtime::Project MakeProject() {
  return runtime::Project{kAppTitle, [](runtime::Runtime& runtime) -> runtime::Form& {
                            return Browser::Main(runtime);
                          }};
}

}  // namespace velvetden
