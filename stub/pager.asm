; The pager stub: the display program at the front of every pager file.
;
; What follows the stub in the file is the text: 80-character records, the
; first one directly after the stub's last byte, closed by an ESC. The stub
; shows them above a status line, moves through them, finds words in them,
; jumps to a line, shows a page of help, and ends on Esc or Q with exit
; code 0.
;
; Its first bytes are a table at fixed offsets (src/app/stub_layout.h says
; the same for the writer and for readers of pager files):
;   bytes 0-1   a short jump to the code
;   bytes 2-3   the stub's length: where the records begin after it
;   bytes 4-5   written by the writer: bytes of the file before the stub
;               (0 in the plain form, the MZ header's size in the long one)
;   bytes 6-7   written by the writer: records that DOS loads with the stub
;               in the long form (0 in the plain form: up to the ESC)
;   byte 8      written by the writer: text attribute
;   byte 9      written by the writer: status attribute
;   bytes 10-11 bytes the stub keeps for its stack at the top of its 64 KB
;   bytes 12-13 paragraphs it wants above its 64 KB (the cache)
;   bytes 32-95 written by the writer: creator note, no length byte; it
;               ends at its first zero, and byte 96 is always zero for a
;               note that fills the area
;
; The two forms. A plain pager file is a COM program. One too long for
; MS-DOS to load as a COM program begins with an MZ header that starts the
; stub as a COM program is started (at PSP:0100h, DS = ES = SS = PSP, the
; stack at the top of the segment) with the records that fit below the
; stack; the rest of the file is not loaded. DOS clears no memory past
; that image, so the stub takes the count the writer left at bytes 6-7
; instead of looking for the ESC there.
;
; Where the text comes from. When the whole text is in memory (its ESC is
; found there), it is shown from memory; so is every EXE form made of the
; plain one, whose image DOS loads whole. When it is not, and DOS is 3 or
; later (which puts the program's full name behind the environment), the
; stub opens its own file, checks that the file holds the very bytes of
; this stub after the header, takes the number of records from the file's
; size, and reads the records it shows through a cache above its stack.
; When any of that fails, or a read fails later, the records in memory are
; shown, and never a byte beyond them; the status line's total then
; carries a "+", as the text goes on.
;
; Plain 8086, BIOS INT 10h/16h and DOS INT 21h only; the screen is written
; straight into video memory. Record numbers are 32 bits wide, so a text of
; any length can be shown.

        cpu     8086
        bits    16
        org     100h

COLS    equ     80
RECLEN  equ     80
ESCKEY  equ     27
RECPARA equ     RECLEN / 16             ; record i lies 5*i paragraphs after the first
STACKRESERVE equ 512 / 16               ; paragraphs left to our own stack
CACHEREC equ    200                     ; records the cache holds
CACHEPARA equ   CACHEREC * RECPARA + 1
MAXTERM equ     50                      ; characters of a search term
TABCOL  equ     21                      ; help page: where a key's meaning begins

; The command tail and the FCBs of the program segment prefix are unused by
; the stub: they hold the input field and the search term, each character
; followed by its partner in the other case (itself when it has none).
FIELD   equ     5Ch
TERM    equ     FIELD + MAXTERM

; Code page 437
AE      equ     84h                     ; ä
OE      equ     94h                     ; ö
UE      equ     81h                     ; ü

; The working data lies at the top of the stack, inside the room kept for
; it, and is reached through BP.
        absolute 0
v_top:          resd 1                  ; record at the top of the page
v_count:        resd 1                  ; records that can be shown
v_maxtop:       resd 1                  ; top of the last page
v_cbase:        resd 1                  ; record that getrec finds at v_cacheseg
v_mrec:         resd 1                  ; the found place: record and column
v_mcol:         resw 1
v_plen:         resw 1                  ; length of the search term, 0 for none
v_slimit:       resw 1                  ; search: columns below this one
v_best:         resw 1
v_hint:         resw 1                  ; what the status line shows after the position, from txt_f1
v_vseg:         resw 1
v_statoff:      resw 1                  ; video offset of the status line
v_p0:           resw 1                  ; paragraph of the first record in memory
v_memcount:     resw 1                  ; records in memory
v_cseg:         resw 1                  ; paragraph above the stack, 0 when there is none
v_cacheseg:     resw 1
v_ccount:       resw 1                  ; records there
v_handle:       resw 1
v_memlast:      resw 1                  ; records of the image less one, FFFFh for up to the ESC
v_nrows:        resb 1                  ; text rows; the status line is the row below
v_tattr:        resb 1
v_sattr:        resb 1
v_more:         resb 1                  ; "+" when the records in memory are not all the text
FRAME   equ     $
        section .text

%define top      bp+v_top
%define count    bp+v_count
%define maxtop   bp+v_maxtop
%define cbase    bp+v_cbase
%define mrec     bp+v_mrec
%define mcol     bp+v_mcol
%define plen     bp+v_plen
%define slimit   bp+v_slimit
%define best     bp+v_best
%define hint     bp+v_hint
%define vseg     bp+v_vseg
%define statoff  bp+v_statoff
%define p0       bp+v_p0
%define memcount bp+v_memcount
%define cseg     bp+v_cseg
%define cacheseg bp+v_cacheseg
%define ccount   bp+v_ccount
%define handle   bp+v_handle
%define memlast  bp+v_memlast
%define more     bp+v_more
%define nrows    bp+v_nrows
%define tattr    bp+v_tattr
%define sattr    bp+v_sattr

start:
        jmp     short main
stublen: dw     stub_end - $$           ; bytes 2-3
headlen: dw     0                       ; bytes 4-5
imgrecs: dw     0                       ; bytes 6-7
tattr0: db      15                      ; byte 8
sattr0: db      112                     ; byte 9
        dw      STACKRESERVE * 16       ; bytes 10-11
        dw      CACHEPARA               ; bytes 12-13
pairs:  db      AE, 8Eh, OE, 99h, UE, 9Ah   ; the umlauts, lower and upper case
pairs_end:
txt_f1: db      'F1 Hilfe', 0
        times   32-($-$$) db 0          ; fails to assemble when the texts grow too long
note:   times   64 db 0                 ; bytes 32-95
        db      0                       ; the note's end when it fills its area
txt_line: db    'Zeile:', 0

main:
        cld
        sub     sp, FRAME
        mov     bp, sp
        push    ss
        pop     es
        mov     di, bp
        mov     cx, FRAME / 2
        xor     ax, ax
        rep     stosw

        ; A text mode of 80 columns is kept: mode 2, 3 or 7, with 25 rows,
        ; or with 43 or 50 where the card says so (EGA and later keep the
        ; rows less one at 0040:0084h; older cards leave it zero). Other
        ; modes become mode 3, other row counts are set anew in their own
        ; mode, which gives them 25 rows.
        mov     ah, 0Fh
        int     10h
        mov     es, cx                  ; CX is 0 here
        mov     bl, [es:484h]
        and     al, 7Fh                 ; the "screen not cleared" flag of EGA and later
        mov     ah, 24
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
        cmp     bl, 24
        je      .kept
        mov     ah, bl
        cmp     bl, 42
        je      .kept
        cmp     bl, 49
        je      .kept
        mov     ah, 24
.set:
        push    ax
        xor     ah, ah
        int     10h
        pop     ax
.kept:
        mov     [nrows], ah
        ; Video memory: B000h in mode 7 (monochrome), B800h otherwise.
        ; A monochrome screen shows only its own few attributes readably:
        ; normal or bright text, an inverse status line.
        mov     cx, [tattr0]
        mov     dx, 0B800h
        cmp     al, 7
        jne     .video
        mov     dh, 0B0h
        and     cl, 08h
        or      cl, 07h
        mov     ch, 70h
.video:
        mov     [tattr], cx             ; and sattr
        mov     [vseg], dx
        mov     al, COLS * 2
        mul     byte [nrows]
        mov     [statoff], ax
        mov     ax, 0500h               ; page 0 is the one we write
        int     10h
        mov     ah, 02h                 ; the cursor below the last row of 50, out of sight
        xor     bx, bx
        mov     dx, 3200h
        int     10h

        ; How far the text in memory may reach. DOS gives a COM program one
        ; 64 KB segment with the stack at its top and reads no more of a
        ; longer file than that segment holds; an EXE has its whole image in
        ; memory, up to the top of the program's memory (PSP:0002). The
        ; stack, with the room below it that we and the interrupts use, is
        ; never text: what lay there may be overwritten already.
        mov     ax, ss
        lea     bx, [bp + FRAME - 1]    ; SP at the start; SP 0 is the top of its segment
        mov     cl, 4
        shr     bx, cl
        inc     bx
        add     ax, bx                  ; paragraph just past the top of the stack
        mov     bx, [2]                 ; top of memory
        mov     dx, ds
        add     dx, (stub_end-$$+100h) >> 4
        mov     [p0], dx
        cmp     ax, dx
        jbe     .bounded                ; the stack lies below the text
        mov     [cseg], ax              ; the memory above the stack is free for a cache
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
        ; The long form's image holds the count the writer left, and no ESC;
        ; what lies past it is stale memory.
        mov     cx, [imgrecs]
        dec     cx
        mov     [memlast], cx
        xor     si, si
        mov     al, ESCKEY
.scan:
        cmp     si, [memlast]
        ja      .more                   ; the long form's image: all its records
        mov     cx, dx
        add     cx, RECPARA + ((TEXTOFF + 15) >> 4)   ; paragraph just past the record
        jc      .part
        cmp     cx, bx
        ja      .part
        mov     es, dx
        mov     di, TEXTOFF
        mov     cx, RECLEN
        repne   scasb
        je      .esc
        inc     si
        add     dx, RECPARA
        jmp     short .scan
.esc:
        cmp     di, TEXTOFF + 1
        je      .whole
        ; An ESC inside a record ends the text there: the rest of that
        ; record becomes blanks.
        dec     di
        inc     cx
        mov     al, ' '
        rep     stosb
        inc     si
.whole:
        and     word [cseg], 0          ; nothing to read from the file
        jmp     short .counted
.part:
        ; The ESC alone may still lie below the bound, after the last whole
        ; record: then the text is all here.
        cmp     dx, bx
        jae     .more
        mov     es, dx
        cmp     [es:TEXTOFF], al
        je      .whole
.more:
        mov     byte [more], '+'
.counted:
        mov     [memcount], si
        call    memmode
        call    openself

redraw:
        mov     es, [vseg]
        mov     ax, [top]
        mov     dx, [top+2]
        call    page

key:
        call    status
.wait:
        xor     ax, ax
        int     16h
        ; Ordinary keys by their character, letters in upper case;
        ; extended keys by their scan code with the top bit set. Some
        ; BIOSes give the grey keys of the enhanced keyboard as E0h.
        test    al, al
        jz      .ext
        cmp     al, 0E0h
        jne     .char
.ext:
        mov     al, ah
        or      al, 80h
        jmp     short .look
.char:
        cmp     al, 40h
        jb      .look
        and     al, 0DFh
.look:
        mov     si, keytab - 3
        mov     cx, KEYCOUNT
.find:
        add     si, 3
        cmp     al, [si]
        loopne  .find
        jne     .wait
        jmp     [si+1]

k_up:
        mov     ax, -1
        jmp     short move
k_pgup:
        mov     al, [nrows]
        cbw
        neg     ax
        jmp     short move
k_pgdn:
        mov     al, [nrows]
        cbw
        jmp     short move
k_down:
        mov     ax, 1
move:
        cwd
        add     ax, [top]
        adc     dx, [top+2]
        jmp     short show
k_home:
        xor     ax, ax
        cwd
        jmp     short show
k_end:
        mov     dh, 7Fh                 ; beyond every text: the last page
        ; falls through

; Shows the page from line DX:AX on, kept within the text.
show:
        call    clamp
        cmp     ax, [top]
        jne     settop
        cmp     dx, [top+2]
        jne     settop
        jmp     key                     ; a field may have covered the status line
settop:
        mov     [top], ax
        mov     [top+2], dx
        jmp     redraw

; CF set when record DX:AX is one of the text.
past:
        cmp     dx, [count+2]
        jne     .ret
        cmp     ax, [count]
.ret:
        ret

; Keeps DX:AX within 0 and the top of the last page.
clamp:
        test    dx, dx
        jns     .pos
        xor     ax, ax
        cwd
        ret
.pos:
        cmp     dx, [maxtop+2]
        jne     .cmp
        cmp     ax, [maxtop]
.cmp:
        jbe     .ok
        mov     ax, [maxtop]
        mov     dx, [maxtop+2]
.ok:
        ret

; The search. The term is kept as typed and with each letter in its other
; case, so a record is compared without folding its bytes.
k_find:
        mov     si, txt_find
        mov     bl, MAXTERM
        mov     dx, 0FF20h              ; every character from the blank on
        call    field
        mov     [plen], cx
        mov     si, FIELD
        mov     di, TERM
.fold:
        lodsb
        mov     [di], al
        mov     ah, al
        or      ah, 20h
        sub     ah, 'a'
        cmp     ah, 26
        jae     .umlaut
        xor     al, 20h
        jmp     short .store
.umlaut:
        mov     bx, pairs
.pair:
        cmp     al, [bx]
        je      .partner
        inc     bx
        cmp     bl, (pairs_end - $$ + 100h) & 0FFh   ; the table lies in the first page
        jb      .pair
        jmp     short .store            ; no letter: its own partner
.partner:
        xor     bx, 1
        mov     al, [bx]
.store:
        mov     [di+1], al
        inc     di
        inc     di
        loop    .fold
        or      word [mrec+2], -1       ; no found place yet: beyond every text
.top:
        ; From the line after the top line.
        mov     ax, [top]
        mov     dx, [top+2]
        add     ax, 1
        adc     dx, 0
        xor     di, di
        jmp     short forward

k_next:
        mov     cx, [plen]
        jcxz    k_find
        call    inview
        jnc     k_find.top
        mov     di, [mcol]
        inc     di
        ; falls through

; Finds the term from record DX:AX, column DI on.
forward:
        mov     word [slimit], RECLEN + 1
.rec:
        call    past
        jae     notfound
        call    getrec
        call    scanrec
        jnc     found
        xor     di, di
        add     ax, 1
        adc     dx, 0
        jmp     short .rec

k_prev:
        mov     cx, [plen]
        jcxz    k_next                  ; which opens the field
        call    inview
        mov     di, [mcol]
        jc      backward
        ; From the line above the top line.
        mov     ax, [top]
        mov     dx, [top+2]
        xor     di, di
        ; falls through

; Finds the term backwards: in record DX:AX before column DI, then in the
; records before it.
backward:
        mov     [slimit], di
        call    past                    ; also ends the search below record 0
        jae     notfound
        call    getrec
        or      word [best], -1
        xor     di, di
.more:
        call    scanrec
        jc      .last
        mov     [best], di
        inc     di
        jmp     short .more
.last:
        mov     di, [best]
        inc     di
        jnz     .found
        mov     di, RECLEN + 1
        sub     ax, 1
        sbb     dx, 0
        jmp     short backward
.found:
        dec     di
        ; falls through

; The term found in record DX:AX at column DI: shown at the top of the
; page unless it is in view already (a page that moves always moves, as
; the record is not on it).
found:
        mov     [mrec], ax
        mov     [mrec+2], dx
        mov     [mcol], di
        call    inview
        jc      redraw
        jmp     show

notfound:
        mov     ax, 0E07h               ; a beep
        int     10h
        mov     word [hint], txt_nf - txt_f1
        jmp     redraw

; CF set when the found place is on the page; DX:AX its record.
inview:
        mov     ax, [mrec]
        mov     dx, [mrec+2]
        mov     bx, ax
        mov     cx, dx
        sub     bx, [top]
        sbb     cx, [top+2]
        jnz     .no
        mov     cl, [nrows]
        cmp     bx, cx
        ret
.no:
        clc
        ret

; Looks in record BX (its paragraph) for the term, at the columns from DI
; on that lie below slimit and leave room for the whole term. CF clear and
; DI the column when found. Keeps AX, BX and DX.
scanrec:
        push    ax
        push    dx
        mov     cx, RECLEN + 1
        sub     cx, [plen]
        cmp     cx, [slimit]
        jb      .limit
        mov     cx, [slimit]
.limit:
        sub     cx, di
        jle     .none
        mov     dx, [TERM]
        lea     si, [di + TEXTOFF]
        push    ds
        mov     ds, bx
.next:
        lodsb
        cmp     al, dl
        je      .cand
        cmp     al, dh
        je      .cand
.skip:
        loop    .next
        pop     ds
.none:
        stc
        jmp     short .out
.cand:
        push    si
        push    cx
        mov     di, TERM + 2
        mov     cx, [plen]
        dec     cx
        jz      .hit
.cmp:
        lodsb
        cmp     al, [cs:di]
        je      .ok
        cmp     al, [cs:di+1]
        jne     .fail
.ok:
        inc     di
        inc     di
        loop    .cmp
.hit:
        pop     cx
        pop     si
        pop     ds
        lea     di, [si - TEXTOFF - 1]
        clc
.out:
        pop     dx
        pop     ax
        ret
.fail:
        pop     cx
        pop     si
        jmp     short .skip

; Go to line: the line typed is shown at the top.
k_goto:
        mov     si, txt_line
        mov     bl, 8
        mov     dx, '09'                ; digits
        call    field
        mov     si, FIELD
        xor     ax, ax
        cwd
.digit:
        mov     bx, ax                  ; times ten, plus the digit
        mov     di, dx
        shl     ax, 1
        rcl     dx, 1
        shl     ax, 1
        rcl     dx, 1
        add     ax, bx
        adc     dx, di
        shl     ax, 1
        rcl     dx, 1
        mov     bl, [si]
        inc     si
        sub     bl, '0'
        xor     bh, bh
        add     ax, bx
        adc     dx, 0
        loop    .digit
        sub     ax, 1                   ; line 0 is taken as line 1
        sbb     dx, 0
        jmp     show

; The help page, over the text; any key returns to the same place.
k_help:
        mov     dh, 80h                 ; beyond every text: blank rows
        call    page
        mov     si, helptext
        mov     bx, COLS * 2 + 4        ; row 1, column 2
        mov     di, bx
        mov     ah, [tattr]             ; the help reads like the text
.char:
        lodsb
        cmp     al, 10
        jne     .tab
        add     bx, COLS * 2
        mov     di, bx
        jmp     short .char
.tab:
        cmp     al, 9
        jne     .put
        lea     di, [bx + (TABCOL - 2) * 2]
        jmp     short .char
.put:
        test    al, al
        jz      .wait
        stosw
        jmp     short .char
.wait:
        xor     ax, ax
        int     16h
        jmp     redraw

quit:
        mov     cx, [statoff]           ; a clean screen for the DOS prompt
        shr     cx, 1
        add     cx, COLS
        mov     ax, 0720h
        xor     di, di
        rep     stosw
        mov     ah, 02h                 ; the cursor at the top
        xor     bx, bx
        xor     dx, dx
        int     10h
        mov     ax, 4C00h
        int     21h

; Draws the page from record DX:AX on.
page:
        xor     di, di
        mov     cl, [nrows]
        xor     ch, ch
        ; falls through

; Draws CX text rows from video offset DI on, the first showing record
; DX:AX; rows past the last record are blank. The found characters are
; marked in the status attribute.
rows:
.row:
        push    cx
        call    past
        jae     .blank
        push    ax
        call    getrec
        mov     ah, [tattr]
        push    ds
        mov     ds, bx
        mov     si, TEXTOFF
        mov     cx, COLS / 4
.char:
        lodsb
        stosw
        lodsb
        stosw
        lodsb
        stosw
        lodsb
        stosw
        loop    .char
        pop     ds
        pop     ax
        cmp     ax, [mrec]
        jne     .next
        cmp     dx, [mrec+2]
        jne     .next
        mov     cx, [plen]
        jcxz    .next
        mov     bx, [mcol]
        shl     bx, 1
        lea     bx, [bx + di - COLS * 2 + 1]
        push    ax
        mov     al, [sattr]
.mark:
        mov     [es:bx], al
        inc     bx
        inc     bx
        loop    .mark
        pop     ax
        jmp     short .next
.blank:
        push    ax
        mov     ah, [tattr]
        mov     al, ' '
        mov     cx, COLS
        rep     stosw
        pop     ax
.next:
        add     ax, 1
        adc     dx, 0
        pop     cx
        loop    .row
        ret

; The paragraph of record DX:AX (below the total) in BX, its first byte at
; offset TEXTOFF: from the text in memory, or from the cache, which is
; filled anew around the record when it does not hold it. Keeps AX, DX.
getrec:
        mov     bx, ax
        mov     cx, dx
        sub     bx, [cbase]
        sbb     cx, [cbase+2]
        jnz     fill
        cmp     bx, [ccount]
        jae     fill
        mov     cx, bx
        shl     bx, 1
        shl     bx, 1
        add     bx, cx
        add     bx, [cacheseg]
        ret

; Reads the cache from the file, the record in its middle, so that moves
; either way find their records in it.
fill:
        push    ax
        push    dx
        sub     ax, CACHEREC / 2
        sbb     dx, 0
        jns     .pos
        xor     ax, ax
        cwd
.pos:
        mov     [cbase], ax
        mov     [cbase+2], dx
        mov     ax, RECLEN              ; file offset: the stub, then 80 bytes a record
        mul     word [cbase+2]
        xchg    cx, ax
        mov     ax, RECLEN
        mul     word [cbase]
        add     ax, [headlen]           ; the header before the stub
        adc     dx, cx
        add     ax, stub_end - $$
        adc     dx, 0
        mov     cx, CACHEREC * RECLEN
        call    readat
        jc      fallback
        mov     cl, RECLEN              ; at most 200 records
        div     cl
        mov     ah, 0
        mov     [ccount], ax
        pop     dx
        pop     ax
        mov     bx, ax                  ; a file grown shorter cannot be shown
        sub     bx, [cbase]
        cmp     bx, [ccount]
        jb      getrec
        ; falls through

; A read failed: from now on the text in memory is shown, from the same
; line when it reaches that far.
fallback:
        mov     sp, bp
        call    shut
        mov     ax, [top]
        mov     dx, [top+2]
        call    clamp
        jmp     settop

; Reads CX bytes of the file from offset DX:AX to the cache, at offset
; TEXTOFF of its first paragraph; AX the bytes read, CF on failure.
readat:
        push    cx
        xchg    cx, dx
        xchg    dx, ax
        mov     ax, 4200h
        mov     bx, [handle]
        int     21h
        pop     cx
        jc      .ret
        mov     ah, 3Fh
        mov     dx, TEXTOFF
        push    ds
        mov     ds, [cseg]
        int     21h
        pop     ds
.ret:
        ret

; Opens the program's own file (DOS 3 and later name it behind the
; environment) when a cache fits above the stack and the file holds this
; stub after its header; then its size gives the total.
openself:
        mov     ah, 30h
        int     21h
        cmp     al, 3
        jb      readat.ret
        mov     ax, [cseg]
        test    ax, ax
        jz      readat.ret
        add     ax, CACHEPARA
        cmp     ax, [2]
        ja      readat.ret
        mov     es, [2Ch]
        xor     di, di
        mov     cx, 8000h               ; the largest environment
        xor     al, al
.env:
        repne   scasb                   ; its strings end with an empty one
        jne     readat.ret
        scasb
        jne     .env
        lea     dx, [di+2]              ; behind the number of strings
        push    ds
        push    es
        pop     ds
        mov     ax, 3D40h               ; read only, others may read and write
        int     21h
        pop     ds
        jc      .ret
        mov     [handle], ax
        xchg    bx, ax
        mov     ax, 4202h               ; the file's size
        xor     cx, cx
        cwd
        int     21h
        jc      shut
        push    dx
        push    ax
        mov     ax, [headlen]
        xor     dx, dx
        mov     cx, stub_end - $$
        call    readat
        pop     bx
        pop     dx
        jc      shut
        cmp     ax, cx
        jne     shut
        mov     si, 100h
        mov     di, TEXTOFF
        mov     es, [cseg]
        mov     cx, stub_end - $$
        repe    cmpsb
        jne     shut
        xchg    ax, bx
        sub     ax, stub_end - $$
        sbb     dx, 0
        sub     ax, [headlen]
        sbb     dx, 0
        mov     cx, RECLEN
        push    ax
        xchg    ax, dx
        xor     dx, dx
        div     cx
        xchg    bx, ax
        pop     ax
        div     cx
        mov     dx, bx
        call    setcount
        mov     ax, [cseg]
        mov     [cacheseg], ax
        and     word [ccount], 0        ; nothing read yet
.ret:
        ret

; Closes the file, if one is open, and goes back to the text in memory.
shut:
        xor     bx, bx
        xchg    bx, [handle]
        test    bx, bx
        jz      memmode
        mov     ah, 3Eh
        int     21h
        ; falls through

; The records in memory as the text.
memmode:
        mov     ax, [p0]
        mov     [cacheseg], ax
        xor     dx, dx
        mov     [cbase], dx
        mov     [cbase+2], dx
        mov     ax, [memcount]
        mov     [ccount], ax
        ; falls through

; DX:AX records: the total, and the top line of the last page.
setcount:
        mov     [count], ax
        mov     [count+2], dx
        sub     al, [nrows]
        sbb     ah, 0
        sbb     dx, 0
        jns     .ok
        xor     ax, ax
        cwd
.ok:
        mov     [maxtop], ax
        mov     [maxtop+2], dx
        ret

; The status line: the first line in view and the total, how much of the
; text lies above the bottom of the page, "F1 Hilfe" (or what has just
; failed), and the creator note at the end of the row. A note too long
; for the rest of the row keeps one blank after the others and is cut at
; the end of the row.
status:
        call    blankstatus
        mov     ax, [top]
        mov     dx, [top+2]
        mov     bx, [count]
        or      bx, [count+2]
        jz      .first
        add     ax, 1
        adc     dx, 0
.first:
        call    putnum
        mov     al, '/'
        stosw
        mov     ax, [count]
        mov     dx, [count+2]
        call    putnum
        cmp     word [handle], 0        ; the file's total is the whole text
        jne     .total
        mov     al, [more]
        test    al, al
        jz      .total
        stosw
.total:
        add     di, 4
        call    percent
        xor     dx, dx
        call    putnum
        mov     al, '%'
        stosw
        add     di, 4
        xor     si, si
        xchg    si, [hint]
        add     si, txt_f1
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
        add     bx, [statoff]
        lea     ax, [bx + COLS * 2 + 2]
        cmp     ax, di
        jb      .put
        xchg    di, ax
.put:
        mov     si, note
        ; falls through

; Writes the zero-terminated DS:SI at ES:DI in the status attribute, up to
; the end of the status line. Keeps BX.
puts:
        push    bx
        mov     ah, [sattr]
        mov     bx, [statoff]
        add     bx, COLS * 2
.next:
        lodsb
        test    al, al
        jz      .done
        cmp     di, bx
        jae     .done
        stosw
        jmp     short .next
.done:
        pop     bx
        ret

; The status line blank; DI at its column 1. Keeps CX.
blankstatus:
        push    cx
        mov     di, [statoff]
        push    di
        mov     ah, [sattr]
        mov     al, ' '
        mov     cx, COLS
        rep     stosw
        pop     di
        inc     di
        inc     di
        pop     cx
        ret

; AX: the share of the text down to the bottom of the page, in per cent
; (all of a text shorter than the page).
percent:
        mov     al, [nrows]
        xor     ah, ah
        xor     dx, dx
        add     ax, [top]
        adc     dx, [top+2]
        mov     bx, [count]
        mov     cx, [count+2]
.scale:
        jcxz    .div                    ; both halved until the total fits 16 bits
        shr     cx, 1
        rcr     bx, 1
        shr     dx, 1
        rcr     ax, 1
        jmp     short .scale
.div:
        test    bx, bx
        jnz     .some
        inc     bx
.some:
        mov     cx, 100
        mul     cx
        div     bx
        cmp     ax, cx
        jbe     .ret
        xchg    ax, cx
.ret:
        ret

; Writes DX:AX in decimal at ES:DI; leaves the status attribute in AH.
putnum:
        xor     cx, cx
        mov     bx, 10
.div:
        push    ax
        xchg    ax, dx
        xor     dx, dx
        div     bx
        xchg    si, ax
        pop     ax
        div     bx
        push    dx
        inc     cx
        mov     dx, si
        or      si, ax
        jnz     .div
        mov     ah, [sattr]
.out:
        pop     dx
        mov     al, dl
        add     al, '0'
        stosw
        loop    .out
        ret

; Reads a line into FIELD on the status line, behind the prompt SI: at
; most BL characters, each from DL to DH. Backspace takes the
; last one back; a mark shows where the next one goes. Returns with the
; length in CX on Enter; Esc, or Enter on an empty line, ends the command
; that asked.
field:
        xor     cx, cx
.show:
        call    blankstatus
        push    si
        call    puts
        inc     di
        inc     di
        push    cx
        mov     si, FIELD
        jcxz    .end
.typed:
        lodsb
        stosw
        loop    .typed
.end:
        mov     al, '_'                 ; where the next character goes
        stosw
        pop     cx
        pop     si
.key:
        xor     ax, ax
        int     16h
        cmp     al, ESCKEY
        je      .esc
        cmp     al, 13
        je      .enter
        cmp     al, 8
        je      .back
        cmp     al, dl
        jb      .key
        cmp     al, dh
        ja      .key
        cmp     cl, bl
        jae     .key
        mov     di, cx
        mov     [FIELD+di], al
        inc     cx
        jmp     short .show
.back:
        jcxz    .key
        dec     cx
        jmp     short .show
.enter:
        jcxz    .esc
        ret
.esc:
        pop     ax                      ; the command is not done
        jmp     key

keytab: db      48h | 80h               ; Up
        dw      k_up
        db      50h | 80h               ; Down
        dw      k_down
        db      13                      ; Enter
        dw      k_down
        db      49h | 80h               ; PgUp
        dw      k_pgup
        db      51h | 80h               ; PgDn
        dw      k_pgdn
        db      ' '
        dw      k_pgdn
        db      47h | 80h               ; Home
        dw      k_home
        db      4Fh | 80h               ; End
        dw      k_end
        db      ESCKEY
        dw      quit
        db      'Q'
        dw      quit
        db      '/'
        dw      k_find
        db      'S'
        dw      k_find
        db      3Dh | 80h               ; F3
        dw      k_next
        db      'N'
        dw      k_next
        db      56h | 80h               ; Shift-F3
        dw      k_prev
        db      'G'
        dw      k_goto
        db      'Z'
        dw      k_goto
        db      3Bh | 80h               ; F1
        dw      k_help
        db      'H'
        dw      k_help
KEYCOUNT equ    ($ - keytab) / 3

txt_nf: db      'Nicht gefunden', 0
txt_find: db    'Suche:', 0

; Lines end with 10; a TAB goes to the column where a key's meaning begins.
; The keys' names are those on a German keyboard's caps.
helptext:
        db      'Pfeil auf/ab', 9, 'Zeile zur', UE, 'ck/vor', 10
        db      'Bild auf/ab', 9, 'Seite zur', UE, 'ck/vor', 10
        db      'Enter, Leertaste', 9, 'Zeile vor, Seite vor', 10
        db      'Pos1, Ende', 9, 'Textanfang, Textende', 10
        db      '/, S', 9, 'suchen', 10
        db      'F3, N', 9, 'weitersuchen', 10
        db      'Umschalt+F3', 9, 'r', UE, 'ckw', AE, 'rts weitersuchen', 10
        db      'G, Z', 9, 'zu einer Zeile springen', 10
        db      'F1, H', 9, 'diese Hilfe', 10
        db      'ESC, Q', 9, 'Anzeige beenden', 10, 10
        db      'In "Suche:" und "Zeile:" f', UE, 'hrt Enter aus, ESC bricht ab,', 10
        db      'die R', UE, 'cktaste l', OE, 'scht das letzte Zeichen.', 10, 10
        db      'Jede Taste f', UE, 'hrt zum Text zur', UE, 'ck.', 0

stub_end:
TEXTOFF equ     (stub_end - $$ + 100h) & 15
