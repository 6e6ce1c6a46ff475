// The entry point: opens the desktop and hands the project to the start routine.
#include <cstdio>
#include <exception>

#include "desktop/desktop_face.h"
#include "forms/config.h"
#include "forms/project.h"
#include "runtime/runtime.h"

int main() {
  try {
    desktop::DesktopFace face({.siteBase = velvetden::SiteBase()});
    runtime::ThunRTMain(face.Faces(), velvetden::MakeProject());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velvetden: %s\n", error.what());
    return 1;
  }
}
