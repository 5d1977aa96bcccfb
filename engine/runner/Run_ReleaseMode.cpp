#include "runner/Run_ReleaseMode.h"

#include "library/DsGrid.h"
#include "library/DsPool.h"
#include "render/Function_Vertex.h"
#include "render/Graphics_VertexBuffer.h"

namespace {

bool s_releaseModeChecks = true;

}  // namespace

void Run_SetReleaseMode(bool checks)
{
    s_releaseModeChecks = checks;
    DsGrid_SetReleaseMode(checks);
    Vertex_SetReleaseMode(checks);
}

bool Run_GetReleaseModeChecks() { return s_releaseModeChecks; }

// The grid's rows take their pair from its flag as they are attached.
void Run_ResetReleaseModeChecks()
{
    s_releaseModeChecks = true;
    g_DsChecks = true;
}
