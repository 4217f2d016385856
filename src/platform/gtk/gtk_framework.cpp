#include "platform/framework.h"
