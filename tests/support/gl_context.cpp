/*
 * Makes an OpenGL ES 3 context that needs no window and draws into a framebuffer object built from
 * renderbuffers. Creation goes from display to config to context, makes the context current, then
 * leaves the framebuffer to the resize code, which later size changes use too. Each handle is
 * stored once it is valid, so the destructor can undo a creation that stopped halfway. The shared
 * accessor keeps one such context, or the reason it failed, for the whole process.
 */
#include "support/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

namespace sky::test {

bool GlContext::create(int width, int height, std::string& error) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // An extension entry point has to be looked up at run time, and a null result ends creation
    // before any EGL state exists.
    if (!getPlatformDisplay) {
        error = "EGL has no eglGetPlatformDisplayEXT";
        return false;
    }
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
        error = "no surfaceless EGL display (Mesa's libgl1-mesa-dri missing?)";
        return false;
    }
    // Stored only after eglInitialize succeeded, since the destructor takes a non-null display as
    // one to terminate.
    display_ = dpy;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with zero matches, hence the check on count as well.
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) {
        error = "no EGL configuration for OpenGL ES 3";
        return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        error = "cannot create an OpenGL ES 3 context";
        return false;
    }
    context_ = ctx;
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        error = "cannot make the OpenGL ES context current without a surface";
        return false;
    }
    resize(width, height);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the offscreen framebuffer is incomplete";
        return false;
    }
    return true;
}

void GlContext::resize(int width, int height) {
    // Zero on the first call from create, when there is nothing to delete. The context must be
    // current here.
    if (fbo_) {
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &color_);
        glDeleteRenderbuffers(1, &depth_);
    }
    width_ = width;
    height_ = height;
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // Depth and stencil share this one renderbuffer, 24 + 8 bits per pixel.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

GlContext::~GlContext() {
    if (!display_) return;
    if (context_) {
        if (fbo_) {
            glDeleteFramebuffers(1, &fbo_);
            glDeleteRenderbuffers(1, &color_);
            glDeleteRenderbuffers(1, &depth_);
        }
        // The GL objects go first, while the context is still current; it is then released so that
        // eglDestroyContext can free it at once.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    eglTerminate(display_);
}

GlContext* sharedGl(int width, int height, std::string& error) {
    static GlContext* context = nullptr;
    static std::string failure;
    static bool tried = false;
    // A failed first attempt is final: later calls get the same stored reason without trying EGL
    // again.
    if (!tried) {
        tried = true;
        auto* c = new GlContext();  // lives as long as the program
        if (c->create(width, height, failure)) context = c;
        else delete c;
    }
    if (!context) {
        error = failure;
        return nullptr;
    }
    if (context->width() != width || context->height() != height) context->resize(width, height);
    return context;
}

}  // namespace sky::test
