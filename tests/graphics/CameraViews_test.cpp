// Cameras seen from their built-ins: the values a camera keeps in its script
// fields stay alive under the collector.
#include <gtest/gtest.h>

#include <vector>

#include "../objects/GC_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "scene/Graphics_Camera.h"

namespace camera_views_test {

using testval::Num;

struct CameraViewsTest : GCTestBase {
    // The collector's fixture loads the variable names (reports then throw);
    // the other tests here run without them.
    bool hadNames = Code_Variable_NameMapExists();
    void SetUp() override
    {
        StartCollector(false);
        if (Function_FindBuiltin("camera_create") < 0) {
            Run_AttachBuiltins();
            Function_AddNames(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
        }
        g_CameraManager.Clear();
        g_CameraManager.searchStart = 0;
    }
    void TearDown() override
    {
        g_CameraManager.Clear();
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        GCTestBase::TearDown();
        if (!hadNames) Code_Variable_Free();
    }
};

// A script field holding a struct keeps it alive through collections: a
// method, and a plain struct stored after its report returned (as it does
// while the debugger evaluates code).
TEST_F(CameraViewsTest, StructsInScriptFieldsSurviveCollections)
{
    struct Case {
        const char* what;
        const char* setter;
        const char* getter;
        bool method;
    };
    const Case cases[] = {
        {"a method as update script", "camera_set_update_script", "camera_get_update_script", true},
        {"a plain struct as begin script", "camera_set_begin_script", "camera_get_begin_script", false},
        {"a plain struct as end script", "camera_set_end_script", "camera_get_end_script", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RValue id = CallBuiltin("camera_create", {});
        const int32_t camera = int32_t(id.val);
        RValue value;
        if (c.method) {
            value.kind = VALUE_STRUCT;
            value.flags = 0;
            value.pObj = JS_NewBuiltinFunction(nullptr, 0, false);
        } else {
            JS_NewObject(&value);
        }
        ZBObjectBase* object = value.pObj;
        const int32_t slot = object->m_tableSlot;
        g_ErrorSuppress = true;
        RValue none = CallBuiltin(c.setter, {Num(camera), value});
        RValue_Release(&none);
        EXPECT_EQ(g_ErrorFlag, !c.method) << "a plain struct is reported";
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        for (int i = 0; i < 3; ++i) GC_Collect();
        ASSERT_TRUE(IsLive(object, slot));
        RValue got = CallBuiltin(c.getter, {Num(camera)});
        EXPECT_EQ(KindOf(&got), VALUE_STRUCT);
        EXPECT_EQ(got.pObj, object);
        RValue_Release(&got);
    }
}

}  // namespace camera_views_test
