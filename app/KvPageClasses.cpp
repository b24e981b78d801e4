#include "KvPageClasses.h"

#include "FrameEmail.h"
#include "KvCurFuncLibs.h"

void RegisterPageClasses()
{
    KvCurFuncLibs::RegisterFrameClass("TFrameEmailManage",
                                      {[](TComponent* owner) { return new TFrameEmailManage(owner); }, {}});
    // One KvCurFuncLibs::RegisterFrameClass call per built page, for example:
    //   KvCurFuncLibs::RegisterFrameClass("TFramGdQuery",
    //       {[](TComponent* owner) { return new TFramGdQuery(owner); },
    //        [](TKvFrame* page) { static_cast<TFramGdQuery*>(page)->SetFeedbackMode(); }});
}
