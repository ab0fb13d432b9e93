#include "rtl/variant.h"
