#include "hostlink/kelapi.h"

namespace hostlink {
KelApi Kel;
}
