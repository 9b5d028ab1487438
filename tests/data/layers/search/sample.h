// A search header that may use the evaluation but not the book above it.
#pragma once
#include "eval/eval.h"
#include "book/book.h" // wrong
