#pragma once
// The subtitle formats and timing library in one include.

#include "lib/subtitle/ass.h"
#include "lib/subtitle/ass_colour.h"
#include "lib/subtitle/decode.h"
#include "lib/subtitle/line_checks.h"
#include "lib/subtitle/read_text.h"
#include "lib/subtitle/srt.h"
#include "lib/subtitle/time_code.h"
#include "lib/subtitle/timing.h"
#include "lib/subtitle/vtt.h"
