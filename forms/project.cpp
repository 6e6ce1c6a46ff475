// The project description: the chat window is the startup form.
#include "forms/project.h"

#include "forms/browser/browser.h"
#include "forms/config.h"

namespace velvetden {

forms::Project MakeProject() {
  return forms::Project{kAppTitle, [](forms::Runtime& runtime) -> forms::Form& {
                          return Browser::Main(runtime);
                        }};
}

}  // namespace velvetden
