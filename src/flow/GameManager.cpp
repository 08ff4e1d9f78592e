#include "flow/GameManager.h"
