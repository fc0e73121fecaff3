#include "job.h"

// Placeholder until the raster to PDF conversion lands: no page data.
void OutputPDFStream(int, char **) {}
