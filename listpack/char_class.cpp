#include "char_class.h"
