// A board header with two includes that point down and three that do not.
#pragma once
#include <cstdint>
#include "board/tables.h"
#include "core/output.h"
#include "driver/options.h" // wrong
  #  include "eval/eval.h" // wrong
#include "tables.h" // wrong
