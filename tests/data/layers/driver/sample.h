// The driver may include every layer.
#pragma once
#include "book/book.h"
#include "testsuite/testsuite.h"
#include "core/settings.h"
