; The pager stub: the display program at the front of every pager file.
;
; What follows the stub in the file is the text: 80-character records, the
; first one directly after the stub's last byte, closed by an ESC. The stub
; shows them on rows 1 to 24 with a status line on row 25, moves through
; them with the cursor keys and ends on Esc with exit code 0.
;
; The writer patches three places, so their offsets are fixed:
;   byte 8      text attribute
;   byte 9      status attribute
;   bytes 32-95 creator note, no length byte; it ends at its first zero,
;               and byte 96 is always zero for a note that fills the area
;
; Plain 8086, BIOS INT 10h/16h and DOS 2 INT 21h only; the screen is written
; straight into video memory.

        cpu     8086
        bits    16
        org     100h

ROWS    equ     24                      ; text rows; the status line is the 25th
COLS    equ     80
RECLEN  equ     80
ESCKEY  equ     27
RECPARA equ     RECLEN / 16             ; record i lies 5*i paragraphs after the first
STACKRESERVE equ 512 / 16               ; paragraphs left to our own stack

start:
        jmp     short main
        times   8-($-$$) db 0
tattr:  db      15                      ; byte 8
sattr:  db      112                     ; byte 9
keys:   db      18h, 19h, ' Bild Pos1 Ende Esc', 0
        times   32-($-$$) db 0          ; fails to assemble when the keys grow too long
note:   times   64 db 0                 ; bytes 32-95
        db      0                       ; the note's end when it fills its area

main:
        cld
        ; A text mode of 80 columns by 25 rows is kept: mode 2, 3 or 7.
        ; Other modes (graphics, 40 columns) become mode 3. EGA and later
        ; keep the rows less one at 0040:0084h (older cards leave it zero);
        ; a screen of 43 or 50 rows is set anew in its own mode, which
        ; gives it 25 rows again.
        mov     ah, 0Fh
        int     10h
        and     al, 7Fh                 ; the "screen not cleared" flag of EGA and later
        push    ds
        xor     bx, bx
        mov     ds, bx
        mov     bl, [484h]
        pop     ds
        cmp     al, 7
        je      .text
        cmp     al, 2
        je      .text
        cmp     al, 3
        je      .text
        mov     al, 3
        jmp     short .set
.text:
        test    bl, bl
        jz      .kept
        cmp     bl, ROWS
        je      .kept
.set:
        push    ax
        xor     ah, ah
        int     10h
        pop     ax
.kept:
        ; Video memory: B000h in mode 7 (monochrome), B800h otherwise.
        mov     dx, 0B800h
        cmp     al, 7
        jne     .video
        mov     dh, 0B0h
        ; A monochrome screen shows only its own few attributes readably:
        ; normal or bright text, an inverse status line.
        and     byte [tattr], 08h
        or      byte [tattr], 07h
        mov     byte [sattr], 70h
.video:
        mov     [vseg], dx
        mov     ax, 0500h               ; page 0 is the one we write
        int     10h
        mov     ah, 02h                 ; the cursor below the last row: hidden
        xor     bx, bx
        mov     dx, 1900h
        int     10h

        ; How far the text may reach. DOS gives a COM program one 64 KB
        ; segment with the stack at its top and reads no more of a longer
        ; file than that segment holds; an EXE has its whole image in memory,
        ; up to the top of the program's memory (PSP:0002). The stack, with
        ; the room below it that we and the interrupts use, is never text:
        ; what lay there may be overwritten already.
        mov     ax, ss
        mov     bx, sp
        dec     bx                      ; SP 0 is a stack at the top of its segment
        mov     cl, 4
        shr     bx, cl
        inc     bx
        add     ax, bx                  ; paragraph just past the top of the stack
        mov     bx, [2]                 ; top of memory
        mov     dx, ds
        add     dx, (stub_end-$$+100h) >> 4
        mov     [p0], dx                ; paragraph of the first record
        cmp     ax, dx
        jb      .bounded                ; the stack lies below the text
        sub     ax, STACKRESERVE
        ; The stack never reaches below SS:0, so a short stack of its own
        ; behind the text leaves every record.
        mov     cx, ss
        cmp     ax, cx
        jae     .floor
        mov     ax, cx
.floor:
        cmp     ax, bx
        jae     .bounded
        mov     bx, ax
.bounded:
        ; Count the records up to the first ESC. A record is text only when
        ; all of it lies below the bound, so nothing beyond it is ever shown.
        xor     si, si
.scan:
        mov     ax, dx
        add     ax, RECPARA + ((TEXTOFF + 15) >> 4)   ; paragraph just past the record
        jc      .counted
        cmp     ax, bx
        ja      .counted
        mov     es, dx
        mov     di, TEXTOFF
        mov     cx, RECLEN
        mov     al, ESCKEY
        repne   scasb
        je      .esc
        inc     si
        add     dx, RECPARA
        jmp     short .scan
.esc:
        cmp     di, TEXTOFF + 1
        je      .counted
        ; An ESC inside a record ends the text there: the rest of that
        ; record becomes blanks.
        dec     di
        inc     cx
        mov     al, ' '
        rep     stosb
        inc     si
.counted:
        mov     [count], si
        sub     si, ROWS
        jnc     .maxtop
        xor     si, si
.maxtop:
        mov     [maxtop], si

redraw:
        xor     di, di
        mov     bx, [top]
        mov     cx, ROWS
        call    rows

key:
        call    status
.wait:
        xor     ax, ax
        int     16h
        cmp     al, ESCKEY
        je      quit
        mov     bl, ah                  ; extended keys by their scan code
        mov     si, keytab
        mov     cx, KEYCOUNT
.find:
        lodsb
        cmp     al, bl
        lodsw
        je      .found
        loop    .find
        jmp     short .wait
.found:
        mov     bx, [top]
        add     ax, bx
        jns     .low
        xor     ax, ax
.low:
        cmp     ax, [maxtop]
        jle     .high
        mov     ax, [maxtop]
.high:
        mov     [top], ax
        sub     ax, bx
        jz      .wait
        ; One line up or down: move the other 23 rows on the screen and
        ; draw only the line that comes into view.
        mov     si, 160
        xor     di, di
        mov     bx, ROWS - 1
        cmp     ax, 1
        je      .move
        inc     ax
        jnz     redraw
        std
        mov     si, (ROWS - 1) * 160 - 2
        mov     di, ROWS * 160 - 2
        xor     bx, bx
.move:
        push    ds
        push    es
        pop     ds
        mov     cx, (ROWS - 1) * COLS
        rep     movsw
        pop     ds
        cld
        mov     ax, 160
        mul     bx
        mov     di, ax
        add     bx, [top]
        mov     cx, 1
        call    rows
        jmp     short key

quit:
        mov     ax, 0720h               ; a clean screen for the DOS prompt
        xor     di, di
        mov     cx, (ROWS + 1) * COLS
        rep     stosw
        mov     ah, 02h
        xor     bx, bx
        xor     dx, dx
        int     10h
        mov     ax, 4C00h
        int     21h

; Draws CX text rows from video offset DI on, the first showing record BX;
; rows past the last record are blank.
rows:
        push    ds
        mov     es, [vseg]
        mov     ah, [tattr]
        mov     bp, cx
        mov     dx, bx
        shl     dx, 1
        shl     dx, 1
        add     dx, bx
        add     dx, [p0]
.row:
        mov     cx, COLS
        cmp     bx, [cs:count]
        jae     .blank
        mov     ds, dx
        mov     si, TEXTOFF
.char:
        lodsb
        stosw
        loop    .char
        jmp     short .next
.blank:
        mov     al, ' '
        rep     stosw
.next:
        inc     bx
        add     dx, RECPARA
        dec     bp
        jnz     .row
        pop     ds
        ret

; The status line: the first line in view and the total, the keys, and the
; creator note at the end of the row. First line and total rather than the
; range in view, so that the writer's note of 46 characters shows whole
; beside four-digit numbers; a longer note keeps one blank after the keys
; and is cut at the end of the row.
status:
        mov     di, ROWS * 160
        mov     ah, [sattr]
        mov     al, ' '
        mov     cx, COLS
        rep     stosw
        mov     di, ROWS * 160 + 2
        mov     ax, [top]
        mov     bx, [count]
        test    bx, bx
        jz      .first
        inc     ax
.first:
        push    bx
        call    putnum
        mov     al, '/'
        stosw
        pop     ax
        call    putnum
        add     di, 4
        mov     si, keys
        call    puts
        inc     di
        inc     di
        mov     si, note
        mov     bx, si
.len:
        lodsb
        test    al, al
        jnz     .len
        sub     bx, si                  ; minus the note's length, less one
        shl     bx, 1
        lea     ax, [bx + (ROWS + 1) * 160 + 2]
        cmp     ax, di
        jb      .put
        mov     di, ax
.put:
        mov     si, note
        ; falls through

; Writes the zero-terminated DS:SI at ES:DI in the status attribute, up to
; the end of the status line.
puts:
        mov     ah, [sattr]
.next:
        lodsb
        test    al, al
        jz      .done
        cmp     di, (ROWS + 1) * 160
        jae     .done
        stosw
        jmp     short .next
.done:
        ret

; Writes AX in decimal at ES:DI; leaves the status attribute in AH.
putnum:
        xor     cx, cx
        mov     bx, 10
.div:
        xor     dx, dx
        div     bx
        push    dx
        inc     cx
        test    ax, ax
        jnz     .div
        mov     ah, [sattr]
.out:
        pop     dx
        mov     al, dl
        add     al, '0'
        stosw
        loop    .out
        ret

keytab: db      48h                     ; Up
        dw      -1
        db      50h                     ; Down
        dw      1
        db      49h                     ; PgUp
        dw      -ROWS
        db      51h                     ; PgDn
        dw      ROWS
        db      47h                     ; Home: further than any text reaches
        dw      -16000
        db      4Fh                     ; End
        dw      16000
KEYCOUNT equ    ($ - keytab) / 3

vseg:   dw      0
p0:     dw      0
count:  dw      0
maxtop: dw      0
top:    dw      0

stub_end:
TEXTOFF equ     (stub_end - $$ + 100h) & 15
