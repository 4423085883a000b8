# The embedded element patterns of the manual's 16-element line of patches,
# written as .ffd files (python3 patch_patterns.py, in this folder): the centre
# element a cos^q patch polarised along x at 9, 10 and 11 GHz, the edge
# elements leaning 15 degrees away from the array with a little cross
# polarisation in quadrature.
import math
def field(u, tilt, q, cross):
    # the element frame tilted about y by tilt degrees
    t = math.radians(tilt)
    ux = u[0]*math.cos(t) - u[2]*math.sin(t); uy = u[1]; uz = u[0]*math.sin(t) + u[2]*math.cos(t)
    if uz <= 0: return (0,0,0)
    g = uz**q
    d = 1 + uz
    lx = (1 - ux*ux/d, -ux*uy/d, -ux)
    ly = (-uy*ux/d, 1 - uy*uy/d, -uy)
    e = [g*(lx[k] + cross*1j*ly[k]) for k in range(3)]
    # back to the element's own frame
    return (e[0]*math.cos(t) + e[2]*math.sin(t), e[1], -e[0]*math.sin(t) + e[2]*math.cos(t))
def parts(e, th, ph):
    t, p = math.radians(th), math.radians(ph)
    tv = (math.cos(t)*math.cos(p), math.cos(t)*math.sin(p), -math.sin(t)); pv = (-math.sin(p), math.cos(p), 0)
    return sum(e[k]*tv[k] for k in range(3)), sum(e[k]*pv[k] for k in range(3))
def write(name, blocks):
    with open(name, 'w') as f:
        f.write('0 180 19\n0 350 36\n')
        if len(blocks) > 1 or blocks[0][0]: f.write('Frequencies %d\n' % len(blocks))
        for ghz, tilt, q, cross in blocks:
            if ghz: f.write('Frequency %g\n' % (ghz*1e9))
            for i in range(19):
                for j in range(36):
                    th, ph = 10*i, 10*j
                    u = (math.sin(math.radians(th))*math.cos(math.radians(ph)), math.sin(math.radians(th))*math.sin(math.radians(ph)), math.cos(math.radians(th)))
                    et, ep = parts(field(u, tilt, q, cross), th, ph)
                    f.write('%.6g %.6g %.6g %.6g\n' % (et.real, et.imag, ep.real, ep.imag))
write('centre.ffd', [(9, 0, 1.0, 0), (10, 0, 1.2, 0), (11, 0, 1.4, 0)])
write('edge-left.ffd', [(10, -15, 1.2, 0.15)])
write('edge-right.ffd', [(10, 15, 1.2, 0.15)])
