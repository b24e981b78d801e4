#include "KvPageClasses.h"

#include "FrameRz.h"
#include "FrameZW.h"
#include "KvCurFuncLibs.h"

void RegisterPageClasses()
{
    // One KvCurFuncLibs::RegisterFrameClass call per built page, for example:
    //   KvCurFuncLibs::RegisterFrameClass("TFramGdQuery",
    //       {[](TComponent* owner) { return new TFramGdQuery(owner); },
    //        [](TKvFrame* page) { static_cast<TFramGdQuery*>(page)->SetFeedbackMode(); }});
    KvCurFuncLibs::RegisterFrameClass("TFrameWorkLog", {[](TComponent* owner) { return new TFrameWorkLog(owner); }, {}});
    KvCurFuncLibs::RegisterFrameClass("TFramZw", {[](TComponent* owner) { return new TFramZw(owner); }, {}});
}
