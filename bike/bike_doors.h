// Points the bike's doors (bike/bike_services.h) at the bike's own code.
#pragma once

// Called once by the entry point before a track loads, and by the tests and benchmarks that need the doors.
void bike_doors_install();
