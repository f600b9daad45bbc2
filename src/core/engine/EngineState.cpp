#include "engine/EngineState.h"

namespace velkarn {

EngineState g_engine;
CSerStringArray g_startWords{true};
CSerStringArray g_endWords{true};
CSerStringArray g_anyWords{true};

}  // namespace velkarn
