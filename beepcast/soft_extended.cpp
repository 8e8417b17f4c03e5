#include "soft_extended.h"
