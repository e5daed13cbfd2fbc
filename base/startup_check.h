// The start-up check that the stock data is present: the user folder, the log's place, and the marker archive.
#pragma once

// The RIPEMD-160 digest, as 40 hexadecimal digits, of the first MiB of the marker archive "zzzz.saf" that ships with
// the data. The build takes it from the archive it generates; it is a variable so tests can check their own archive.
extern const char* marker_archive_digest;

// Creates the user folder, names the log "lastlog.txt" in it, and looks for "zzzz.saf" with the expected digest in
// the search folders in order. 1 when one is found, else 0 (the entry point then reports missing game data).
int startup_data_check();
