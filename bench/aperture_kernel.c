/* A lean C kernel of the aperture method, flaresim's peer in bench/run.sh:
 *
 *   aperture_kernel_c MODELS FIELDS REPEATS
 *
 * reads the models bench/aperture_kernel.cpp wrote (the aperture, the
 * wavelength, the theta step and the quadrature orders), computes the same
 * far field with the same Gauss-Legendre rules, each distinct |sin theta|
 * once, the C library's j0, j1 and jn, writes FIELDS in the same layout and
 * prints the microseconds of the fastest of REPEATS passes over every model.  The
 * work is in kernel(), which callgrind counts alone with --toggle-collect. */
#include <complex.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Evaluates radiated far fields of horn apertures by numerical quadrature and times the
   evaluation. main() parses the models into an array, allocates one output block per model and
   runs kernel() once to fill the blocks that go to the fields file, then again inside the timed
   loop. kernel() sends each model to circular() or pyramidal(). Both take nodes and weights from
   gauss(), fold the aperture field and its phase into the weights, and transform only the angles
   with distinct sines before expanding to the full sweep. */
#define PI 3.14159265358979323846
#define MAX_MODELS 64

/* One parsed model; the members of the shape not in use stay zero. Lengths share one unit, since
   only ratios to lambda enter the phases, and step is in degrees. */
struct model {
    char kind;                        /* C circular, P pyramidal */
    int field;                        /* 0 TE11, 1 Potter, 2 HE11 */
    double radius, slant, alpha;      /* circular */
    double height, width, rhoE, rhoH; /* pyramidal */
    double lambda, step;
    int n, nx, ny;
};

/* Fills t and w with the n-point Gauss-Legendre rule on [0, 1], nodes ascending. Newton's method
   finds each root of the Legendre polynomial on [-1, 1], and symmetry gives its mirror. For n = 2
   the root 0.57735 gives nodes 0.2113 and 0.7887, both with weight 0.5. */
static void gauss(int n, double* t, double* w) {
    for (int i = 0; i < (n + 1) / 2; ++i) {
        double x = cos(PI * (i + 0.75) / (n + 0.5)), dp = 0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = x;
            for (int k = 2; k <= n; ++k) {
                double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            /* Here p1 is the degree n polynomial and p0 the degree n - 1 one, which together give
               the derivative without a second recurrence. */
            dp = n * (x * p1 - p0) / (x * x - 1);
            double dx = p1 / dp;
            x -= dx;
            if (fabs(dx) < 1e-16) break;
        }
        t[i] = 0.5 * (1 - x);
        t[n - 1 - i] = 0.5 * (1 + x);
        /* The numerator is 1 rather than the usual 2 because the interval has length 1. With odd n
           the middle root writes the same slot twice. */
        w[i] = w[n - 1 - i] = 1 / ((1 - x * x) * dp * dp);
    }
}

/* out: per theta E co, 45 co, 45 cx, H co. */
static void circular(const struct model* m, double complex* out) {
    /* Angles run from -180 to 180 degrees: a step of 1 gives half = 180 and count = 361. */
    const int n = m->n, half = (int)lround(180 / m->step), count = 2 * half + 1;
    const double k = 2 * PI / m->lambda;
    double *t = malloc(n * sizeof *t), *w = malloc(n * sizeof *w), *kr = malloc(n * sizeof *kr);
    double complex *g0 = malloc(n * sizeof *g0), *g2 = malloc(n * sizeof *g2);
    gauss(n, t, w);
    /* A negative value marks a flat phase front, used when the slant is infinite or does not
       exceed the radius. */
    const double axial =
        isfinite(m->slant) && m->slant > m->radius ? sqrt(m->slant * m->slant - m->radius * m->radius) : -1;
    double power = 0;
    for (int i = 0; i < n; ++i) {
        const double s = t[i], r = s * m->radius, x1 = 1.8411837813406593 * s;
        double f0, f2;
        if (m->field == 2) {
            f0 = 2 * j0(2.4048255576957728 * s);
            f2 = 0;
        } else {
            f0 = j0(x1);
            f2 = jn(2, x1);
            if (m->field == 1) {
                const double x2 = 3.8317059702075123 * s;
                f0 += m->alpha * j0(x2);
                f2 -= m->alpha * jn(2, x2);
            }
        }
        /* The area element r dr, with dr = radius dt; the azimuth integral is already done
           analytically and appears as the factor PI in scale. */
        const double wr = w[i] * m->radius * r;
        /* Path excess of the spherical front over the axial length; at the rim it equals slant
           minus axial. */
        const double phase = axial > 0 ? k * (sqrt(axial * axial + r * r) - axial) : 0;
        const double complex e = wr * cexp(I * phase);
        kr[i] = k * r;
        g0[i] = f0 * e;
        g2[i] = f2 * e;
        power += PI / 2 * (f0 * f0 + f2 * f2) * wr;
    }
    /* Normalises by the aperture power, so the squared magnitude of a field on axis is the
       directivity as a plain ratio. */
    const double scale = sqrt(4 * PI / (m->lambda * m->lambda * power)) * PI;
    const int distinct = half / 2 + 1;
    double complex *a0 = malloc(distinct * sizeof *a0), *a2 = malloc(distinct * sizeof *a2);
    for (int j = 0; j < distinct; ++j) {
        const double s = sin(PI * j / half);
        double complex s0 = 0, s2 = 0;
        for (int i = 0; i < n; ++i) {
            const double x = kr[i] * s;
            /* b2 is J2(x) from the recurrence 2 J1(x) / x - J0(x), reusing b0. The guard avoids 0
               / 0 on axis, where J2 is 0. */
            const double b0 = j0(x), b2 = x > 0 ? 2 * j1(x) / x - b0 : 0;
            s0 += g0[i] * b0;
            s2 += g2[i] * b2;
        }
        a0[j] = s0;
        a2[j] = s2;
    }
    for (int i = 0; i < count; ++i) {
        /* Folds the angle onto its equal sine: with half = 180, i = 300 is 120 degrees, so mm =
           120 and j = 60. */
        const int mm = abs(i - half), j = mm < half - mm ? mm : half - mm;
        /* The obliquity factor falls from 1 on axis to 0 directly behind. */
        const double h = (1 + cos(PI * (i - half) / half)) / 2 * scale;
        out[4 * i] = h * (a0[j] - a2[j]);
        out[4 * i + 1] = h * a0[j];
        out[4 * i + 2] = -h * a2[j];
        out[4 * i + 3] = h * (a0[j] + a2[j]);
    }
    free(t), free(w), free(kr), free(g0), free(g2), free(a0), free(a2);
}

/* Cosine transform of an even aperture distribution sampled on its positive half; p = 0 gives the
   plain integral. */
static double complex line(int n, const double* x, const double complex* g, double p) {
    double complex s = 0;
    for (int i = 0; i < n; ++i) s += g[i] * cos(p * x[i]);
    return s;
}

static void pyramidal(const struct model* m, double complex* out) {
    const int half = (int)lround(180 / m->step), count = 2 * half + 1, nx = m->nx, ny = m->ny;
    const double k = 2 * PI / m->lambda, root2 = sqrt(2.0);
    /* Sized for the larger order because both rules share these arrays; x and gx must be complete
       before the second gauss() call overwrites them. */
    double *t = malloc((nx > ny ? nx : ny) * sizeof *t), *w = malloc((nx > ny ? nx : ny) * sizeof *w);
    double *x = malloc(nx * sizeof *x), *y = malloc(ny * sizeof *y);
    double complex *gx = malloc(nx * sizeof *gx), *gy = malloc(ny * sizeof *gy);
    gauss(nx, t, w);
    for (int i = 0; i < nx; ++i) {
        x[i] = t[i] * m->height / 2;
        /* Nodes cover half the height but the weight carries all of it, which counts the mirrored
           half too. */
        gx[i] = w[i] * m->height * cexp(I * k * x[i] * x[i] / (2 * m->rhoE));
    }
    gauss(ny, t, w);
    for (int i = 0; i < ny; ++i) {
        y[i] = t[i] * m->width / 2;
        gy[i] = w[i] * m->width * cos(PI * y[i] / m->width) * cexp(I * k * y[i] * y[i] / (2 * m->rhoH));
    }
    /* height * width / 2 is the integral of the squared cosine taper over the aperture. */
    const double scale = sqrt(4 * PI / (m->lambda * m->lambda * (m->height * m->width / 2)));
    const double complex ix0 = line(nx, x, gx, 0), iy0 = line(ny, y, gy, 0);
    const int distinct = half / 2 + 1;
    double complex* v = malloc(4 * distinct * sizeof *v);
    /* Each angle needs four transforms: x and y at the full u for the principal planes, and both
       at u / root2 for the 45 degree cut. */
    for (int j = 0; j < distinct; ++j) {
        const double u = k * sin(PI * j / half);
        v[4 * j] = line(nx, x, gx, u);
        v[4 * j + 1] = line(ny, y, gy, u);
        v[4 * j + 2] = line(nx, x, gx, u / root2);
        v[4 * j + 3] = line(ny, y, gy, u / root2);
    }
    for (int i = 0; i < count; ++i) {
        const int mm = abs(i - half), j = mm < half - mm ? mm : half - mm;
        const double h = (1 + cos(PI * (i - half) / half)) / 2 * scale;
        out[4 * i] = h * v[4 * j] * iy0;
        out[4 * i + 1] = h * v[4 * j + 2] * v[4 * j + 3];
        /* Stored explicitly because the caller's buffer comes from malloc and is printed in full. */
        out[4 * i + 2] = 0;
        out[4 * i + 3] = h * ix0 * v[4 * j + 1];
    }
    free(t), free(w), free(x), free(y), free(gx), free(gy), free(v);
}

/* Each out[i] must already hold four values for every angle of model i. */
void kernel(const struct model* models, int count, double complex** out) {
    for (int i = 0; i < count; ++i) (models[i].kind == 'C' ? circular : pyramidal)(&models[i], out[i]);
}

static int compare(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    /* Returning the difference would truncate gaps below one microsecond to 0, making unequal
       times compare equal. */
    return (x > y) - (x < y);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: aperture_kernel_c MODELS FIELDS REPEATS\n");
        return 1;
    }
    FILE* in = fopen(argv[1], "r");
    if (!in) return 1;
    struct model models[MAX_MODELS];
    int count = 0;
    char kind[2];
    /* The width 1 skips blanks and leaves room in kind for the terminator. */
    while (count < MAX_MODELS && fscanf(in, "%1s", kind) == 1) {
        struct model* m = &models[count];
        memset(m, 0, sizeof *m);
        m->kind = kind[0];
        /* The order follows the text line, not the struct. A kind other than C is read as
           pyramidal, and a short line ends the program. */
        int ok = m->kind == 'C' ? fscanf(in, "%d %lf %lf %lf %lf %d %lf", &m->field, &m->radius, &m->slant,
                                         &m->lambda, &m->step, &m->n, &m->alpha) == 7
                                : fscanf(in, "%lf %lf %lf %lf %lf %lf %d %d", &m->height, &m->width, &m->rhoE,
                                         &m->rhoH, &m->lambda, &m->step, &m->nx, &m->ny) == 8;
        if (!ok) return 1;
        ++count;
    }
    fclose(in);
    double complex* out[MAX_MODELS];
    /* Must round 180 / step exactly as the kernels do, or their writes would not match the block;
       step 1 needs 4 * 361 values. */
    for (int i = 0; i < count; ++i)
        out[i] = malloc(4 * (2 * lround(180 / models[i].step) + 1) * sizeof(double complex));
    /* This untimed pass supplies the fields written below; the timed passes recompute the same
       values. */
    kernel(models, count, out);
    FILE* f = fopen(argv[2], "w");
    for (int i = 0; i < count; ++i) {
        const long n = 2 * lround(180 / models[i].step) + 1;
        for (long t = 0; t < n; ++t) {
            fprintf(f, "%d %ld", i, t);
            for (int c = 0; c < 4; ++c)
                fprintf(f, " %.17g %.17g", creal(out[i][4 * t + c]), cimag(out[i][4 * t + c]));
            fprintf(f, "\n");
        }
    }
    fclose(f);
    const int repeats = atoi(argv[3]);
    double* times = malloc((repeats > 0 ? repeats : 1) * sizeof *times);
    for (int r = 0; r < repeats; ++r) {
        struct timespec t0, t1;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
        kernel(models, count, out);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
        /* The nanosecond difference may be negative across a second boundary, and the sum still
           holds: 1.9999 s to 2.0001 s gives 1000000 - 999800 = 200. */
        times[r] = (t1.tv_sec - t0.tv_sec) * 1e6 + (t1.tv_nsec - t0.tv_nsec) / 1e3;
    }
    qsort(times, repeats, sizeof *times, compare);
    printf("%.3f\n", repeats > 0 ? times[0] : 0.0);
    return 0;
}
