#include "rtl/format.h"
