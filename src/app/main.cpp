#include "app/main_flow.h"
#include "platform/host.h"

int main(int argc, char** argv) { return kal::run_on_host(argc, argv, kal::run_program); }
