#include "runner/Run_ReleaseMode.h"

#include "core/Code_Function.h"
#include "core/RValue.h"
#include "library/DsGrid.h"
#include "render/Graphics_VertexBuffer.h"

namespace {

bool s_releaseModeChecks = true;

// txs_release_mode(release): a true argument selects the fast bodies.
void F_TxsReleaseMode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    (void)result;
    Run_SetReleaseMode(ZBGetFloat(args, 0) < 0.5);
}

const BuiltinFunctionRow kReleaseModeRows[] = {
    {"txs_release_mode", F_TxsReleaseMode, 1},
};

}  // namespace

void Run_SetReleaseMode(bool checks)
{
    s_releaseModeChecks = checks;
    DsGrid_SetReleaseMode(checks);
    Vertex_SetReleaseMode(checks);
}

bool Run_GetReleaseModeChecks() { return s_releaseModeChecks; }

void ReleaseMode_RegisterBuiltins()
{
    s_releaseModeChecks = true;
    Function_Attach(kReleaseModeRows);
}
