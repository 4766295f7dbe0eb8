/*
 * Builds the default folder under HOME; an unset or empty HOME gives an empty string.
 */
#include "app/recording/DefaultFolder.h"

#include <cstdlib>

namespace recording {

std::string DefaultRecordFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/Documents/Bathyra" : std::string();
}

}  // namespace recording
