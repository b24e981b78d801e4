#include "KvPageClasses.h"

#include "KvCurFuncLibs.h"

void RegisterPageClasses()
{
    // One KvCurFuncLibs::RegisterFrameClass call per built page, for example:
    //   KvCurFuncLibs::RegisterFrameClass("TFramGdQuery",
    //       {[](TComponent* owner) { return new TFramGdQuery(owner); },
    //        [](TKvFrame* page) { static_cast<TFramGdQuery*>(page)->SetFeedbackMode(); }});
}
