// The boxes shown when kelapi.dll cannot be bound: the loader's first line
// kept, then where to copy the library from and to, with the folder named as
// Explorer shows it.
#include <gtest/gtest.h>

#include "hostlink/LoadFailure.h"

namespace {

using hostlink::ProgramPlace;

TEST(HostLinkLoadFailure, EachBoxSaysWhatToDo) {
    const ProgramPlace documents{"C:\\Users\\Ann\\Documents\\Bathyra\\", "Bathyra.exe"};
    const std::string copy =
        " into the folder that Bathyra.exe is in:\n\nC:\\Users\\Ann\\Documents\\Bathyra\n\nThen start Bathyra.exe "
        "again.";
    const std::string library = "C:\\Users\\Ann\\Documents\\Bathyra\\kelapi.dll";
    struct Case {
        const char* name;
        std::string text, expected;
    };
    const Case cases[] = {
        {"not found", hostlink::LibraryNotFoundMessage(documents),
         "The program can't start because kelapi.dll was not found.\n\n"
         "Copy kelapi.dll from Kelmap's installation folder" +
             copy},
        {"not loaded", hostlink::LibraryNotLoadedMessage(library, 193, documents),
         "The program can't start because " + library +
             " could not be loaded (error 193).\n\n"
             "The program needs the kelapi.dll of Kelmap 3.95.3 or later. "
             "Copy kelapi.dll from the installation folder of that Kelmap" +
             copy},
        {"entry point", hostlink::EntryPointMissingMessage("kelSetDepth", library, documents),
         "The procedure entry point kelSetDepth could not be located in the dynamic link library " + library +
             ".\n\nThis kelapi.dll is older than the program needs: Kelmap 3.95.3 or later is needed. "
             "Copy kelapi.dll from the installation folder of that Kelmap" +
             copy},
        // A drive's root keeps its backslash; a renamed program is named as it is.
        {"drive root", hostlink::LibraryNotFoundMessage({"D:\\", "depth.exe"}),
         "The program can't start because kelapi.dll was not found.\n\n"
         "Copy kelapi.dll from Kelmap's installation folder into the folder that depth.exe is in:\n\nD:\\\n\nThen "
         "start depth.exe again."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

}  // namespace
