#include "engine/log/log.h"

int main() {
    ws::Log::info("whistlestop");
    return 0;
}
