#include "rtl/regex.h"
