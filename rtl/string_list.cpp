#include "rtl/string_list.h"
